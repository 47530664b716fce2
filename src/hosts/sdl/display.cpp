#include "hosts/sdl/display.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

#include "hosts/sdl/audio.h"
#include "hosts/sdl/pixel_sink.h"
#include "hosts/sdl/window_identity.h"
#include "hosts/sdl/xwayland_grab.h"

namespace sdlhost {

namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 720;

// The rectangle around every row span where now and was differ, telling
// on_span(at, a, b) of each (at: the row's first pixel).
template <typename Pixel, typename OnSpan>
Rect changes(const Pixel* now, const Pixel* was, int width, int height, OnSpan on_span) {
    int x0 = width, x1 = 0, y0 = height, y1 = 0;
    for (int y = 0; y < height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width;
        const Pixel* n = now + at;
        const Pixel* w = was + at;
        if (std::memcmp(n, w, static_cast<std::size_t>(width) * sizeof(Pixel)) == 0) continue;
        int a = 0, b = width;
        while (n[a] == w[a]) ++a;
        while (n[b - 1] == w[b - 1]) --b;
        on_span(at, a, b);
        x0 = std::min(x0, a), x1 = std::max(x1, b);
        y0 = std::min(y0, y), y1 = y + 1;
    }
    return x0 < x1 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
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
    no_wm_ = maybe_bare && !window_manager_running(window_);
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
    window_shown_ = true;
    SDL_ShowWindow(window_);
    if (no_wm_ && x_display_) {
        // Nobody else will give it the keyboard.
        XSetInputFocus(static_cast<::Display*>(x_display_), x_window_, RevertToPointerRoot, CurrentTime);
        XFlush(static_cast<::Display*>(x_display_));
    }
}

bool Display::make_sink() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        if (auto x = make_x11_sink(window_, path_)) {
            sink_ = std::move(x);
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
        sink_ = std::move(w);
        return true;
    }
    // Elsewhere SDL may back the surface with a texture.
    auto s = make_surface_sink(window_);
    if (!s) return false;
    path_ = "sdl-surface";
    sink_ = std::move(s);
    return true;
}

void Display::close() {
    release_grab();
    sink_.reset();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    x_display_ = nullptr;
    x_window_ = 0;
    xwayland_ = false;
    window_shown_ = false;
    planned_ = false;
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

void Display::show_graphics(const host::Screen& s) {
    if (s.width <= 0 || s.height <= 0) return;
    const std::array<std::uint32_t, 16> palette = hosts::palette_pixels(s);
    const std::size_t n = static_cast<std::size_t>(s.width) * s.height;
    const bool fresh =
        !graphics_ || s.width != width_ || s.height != height_ || palette != palette_ || indices_.size() != n;
    graphics_ = true;
    width_ = s.width;
    height_ = s.height;
    palette_ = palette;
    if (fresh) {
        indices_.assign(n, 0);
        if (s.pixels) std::memcpy(indices_.data(), s.pixels, n);
        if (blinking_) {
            // The text screen's pictures are not coming back in play.
            blink_images_[0] = {};
            blink_images_[1] = {};
            render_text_ = nullptr;
        }
        blinking_ = false;
        planned_ = false;
        send_all();
        return;
    }
    if (!s.pixels) return;
    // Only the rows that changed are kept, and only their changed span.
    Rect changed = changes(s.pixels, indices_.data(), width_, height_, [&](std::size_t at, int a, int b) {
        std::memcpy(indices_.data() + at + a, s.pixels + at + a, static_cast<std::size_t>(b - a));
    });
    if (changed.w > 0) send(changed);
}

void Display::show_blinking(std::function<hosts::Image(bool)> render, bool on, const Rect& cursor) {
    hosts::Image image = render(on);
    if (image.width <= 0 || image.height <= 0) return;
    const hosts::Image& before = blink_images_[cursor_on_ ? 1 : 0];
    const bool same =
        blinking_ && image.width == width_ && image.height == height_ && before.pixels.size() == image.pixels.size();
    // Only the rows that differ from what is shown are sent (a new text
    // line is its row).
    const Rect changed =
        same ? changes(image.pixels.data(), before.pixels.data(), width_, height_, [](std::size_t, int, int) {})
             : Rect{};
    blink_images_[on ? 1 : 0] = std::move(image);
    blink_images_[on ? 0 : 1] = {};
    render_text_ = std::move(render);
    cursor_on_ = on;
    blink_rect_ = cursor;
    if (!same) {
        if (graphics_) {
            indices_.clear();
            indices_.shrink_to_fit();
        }
        blinking_ = true;
        graphics_ = false;
        width_ = blink_images_[on ? 1 : 0].width;
        height_ = blink_images_[on ? 1 : 0].height;
        planned_ = false;
        send_all();
        return;
    }
    if (changed.w > 0) send(changed);
}

void Display::blink(bool on) {
    if (!blinking_ || on == cursor_on_) return;
    hosts::Image& image = blink_images_[on ? 1 : 0];
    if (image.pixels.empty() && render_text_) image = render_text_(on);
    if (image.width != width_ || image.height != height_) return;
    cursor_on_ = on;
    if (blink_rect_.w > 0) send(blink_rect_);
}

Source Display::shown_source() const {
    if (graphics_) return indices_.empty() ? Source{} : Source{indices_.data(), palette_.data()};
    if (!blinking_) return {};
    const hosts::Image& image = blink_images_[cursor_on_ ? 1 : 0];
    return image.pixels.empty() ? Source{} : Source{image.pixels.data()};
}

// Plans the scaling for the window's present size; true when it changed.
bool Display::replan() {
    if (!sink_) return false;
    int w = 0, h = 0;
    sink_->size(w, h);
    if (planned_ && w == scaler_.out_w() && h == scaler_.out_h() && width_ == scaler_.src_w() &&
        height_ == scaler_.src_h())
        return false;
    scaler_.plan(width_, height_, w, h);
    planned_ = true;
    return true;
}

void Display::send(const Rect& changed) {
    const Source picture = shown_source();
    if (!sink_ || !picture) return;
    if (replan()) return send_all();
    const std::int64_t from = log_ ? monotonic_us() : 0;
    const Rect out = scaler_.window_rect(changed);
    sink_->put(scaler_, picture, out);
    sink_->finish();
    if (log_) log_->picture("send", out, monotonic_us() - from);
}

void Display::send_all() {
    const Source picture = shown_source();
    if (!sink_ || !picture) return;
    // The first picture goes out as soon as the window is mapped, and the
    // keyboard is taken after it.
    const bool first = !window_shown_;
    if (first) show_window();
    replan();
    const std::int64_t from = log_ ? monotonic_us() : 0;
    const Rect& d = scaler_.layout().dest;
    const int w = scaler_.out_w(), h = scaler_.out_h();
    // the black around the picture
    sink_->clear(
        {{0, 0, w, d.y}, {0, d.y + d.h, w, h - d.y - d.h}, {0, d.y, d.x, d.h}, {d.x + d.w, d.y, w - d.x - d.w, d.h}});
    sink_->put(scaler_, picture, d);
    sink_->finish();
    if (log_) log_->picture("all", {0, 0, w, h}, monotonic_us() - from);
    if (first) regrab();
}

void Display::redraw() {
    planned_ = false;
    send_all();
}

}  // namespace sdlhost
