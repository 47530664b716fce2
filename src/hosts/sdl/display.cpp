#include "hosts/sdl/display.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

#include "hosts/sdl/audio.h"
#include "hosts/sdl/pixel_sink.h"
#include "hosts/sdl/window_identity.h"
#include "hosts/sdl/x11_sink.h"
#include "hosts/sdl/xwayland_grab.h"

namespace sdlhost {

namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 720;

// Asked on SDL's own connection; when it cannot tell, SDL asks for full screen.
bool manager_on_sdl_connection(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return true;
    ::Display* d = wm.info.x11.display;
    return window_manager_running(d, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True));
}

}  // namespace

Display::~Display() {
    close();
}

std::string Display::open(bool windowed, bool grab) {
    grab_ = grab && !windowed;
    // A small child's hand must not be able to leave the toy.
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, grab_ ? "1" : "0");
    SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    const char* driver = SDL_GetCurrentVideoDriver();
    const bool x11 = driver && std::strcmp(driver, "x11") == 0;
    // Full screen is the window manager's to give; with none (a bare X
    // session) SDL would ask and wait for nobody, so the window takes the
    // whole screen itself. It is made so, hidden, and then asked on its own
    // connection whether anyone manages windows.
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = kWindowWidth, h = kWindowHeight;
    SDL_Rect bounds{};
    const bool maybe_bare = !windowed && x11 && SDL_GetDisplayBounds(0, &bounds) == 0;
    if (maybe_bare) {
        flags |= SDL_WINDOW_BORDERLESS;
        x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
        if (!windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow("Tizzymop", x, y, w, h, flags);
    if (!window_) return SDL_GetError();
    no_wm_ = maybe_bare && !manager_on_sdl_connection(window_);
    if (maybe_bare && !no_wm_) {
        // Hidden still: it goes full screen when shown.
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowResizable(window_, SDL_TRUE);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    set_window_icon(window_);
    SDL_SetWindowMinimumSize(window_, 320, 240);

    if (!make_sink()) {
        std::string why = SDL_GetError();
        close();
        return why.empty() ? "no way to draw into the window" : why;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
        x_display_ = wm.info.x11.display;
        x_window_ = wm.info.x11.window;
        xwayland_ = is_xwayland(x_display_);
    }
    return {};
}

// The window is shown once its first picture is ready to go.
void Display::show_window() {
    SDL_ShowWindow(window_);
    if (no_wm_ && x_display_) {
        // Nobody else will give it the keyboard.
        XSetInputFocus(static_cast<::Display*>(x_display_), x_window_, RevertToPointerRoot, CurrentTime);
        XFlush(static_cast<::Display*>(x_display_));
    }
}

bool Display::make_sink() {
    auto show = [this] {
        show_window();
        return true;
    };
    auto grab = [this] { regrab(); };
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (driver && std::strcmp(driver, "x11") == 0 && SDL_GetWindowWMInfo(window_, &wm) &&
        wm.subsystem == SDL_SYSWM_X11) {
        auto size = [window = window_](int& w, int& h) { SDL_GetWindowSize(window, &w, &h); };
        if (auto x = make_x11_sink(wm.info.x11.display, wm.info.x11.window, size, path_)) {
            picture_.attach(std::move(x), show, grab);
            return true;
        }
        // SDL's own surface on X11 is a shared-memory image too; without
        // this it would load GL only to copy pixels.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // SDL's own surface on Wayland is a GL texture: Mesa's rasteriser
    // would cost a hundred megabytes to copy pixels, and the program's own
    // EGL draws nothing (null_egl.cpp).
    if (driver && std::strcmp(driver, "wayland") == 0) {
        auto w = make_wayland_sink(window_);
        if (!w) {
            SDL_SetError("the Wayland compositor offers no shared memory (wl_shm) to draw into");
            return false;
        }
        path_ = "wayland-shm";
        picture_.attach(std::move(w), show, grab);
        return true;
    }
    // Elsewhere SDL may back the surface with a texture.
    auto s = make_surface_sink(window_);
    if (!s) return false;
    path_ = "sdl-surface";
    picture_.attach(std::move(s), show, grab);
    return true;
}

void Display::close() {
    release_grab();
    picture_.detach();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    x_display_ = nullptr;
    x_window_ = 0;
    xwayland_ = false;
}

void Display::follow_screen(int w, int h) {
    // A window manager fits a full-screen window to the new size itself.
    if (!window_ || !no_wm_) return;
    SDL_SetWindowPosition(window_, 0, 0);
    SDL_SetWindowSize(window_, w, h);
    redraw();
}

void Display::regrab() {
    if (!window_ || !grab_) return;
    // The window is mapped by now, so the compositor knows whom it is about.
    if (xwayland_) allow_keyboard_grab(x_display_, x_window_);
    SDL_SetWindowGrab(window_, SDL_TRUE);
    SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
    SDL_SetWindowMouseGrab(window_, SDL_TRUE);
}

bool Display::grab_again() {
    if (!window_ || !grab_ || !xwayland_) return false;
    SDL_SetWindowKeyboardGrab(window_, SDL_FALSE);
    regrab();
    return true;
}

void Display::release_grab() {
    if (!window_) return;
    SDL_SetWindowKeyboardGrab(window_, SDL_FALSE);
    SDL_SetWindowMouseGrab(window_, SDL_FALSE);
    SDL_SetWindowGrab(window_, SDL_FALSE);
}

}  // namespace sdlhost
