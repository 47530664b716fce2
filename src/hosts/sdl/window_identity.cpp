#include "hosts/sdl/window_identity.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdlib>
#include <vector>

namespace sdlhost {

namespace {

// The menu entry is tizzymop.desktop: Wayland matches the app id to its
// name, X11 desktops match the class to its StartupWMClass.
constexpr const char* kInstance = "tizzymop";
constexpr const char* kClass = "Tizzymop";

// data/tizzymop.svg rendered at 64 px when the program is built.
constexpr unsigned char kIconPng[] = {
#include "window_icon_png.inc"
};

void name_x11_window(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return;
    XClassHint hint;
    hint.res_name = const_cast<char*>(kInstance);
    hint.res_class = const_cast<char*>(kClass);
    XSetClassHint(wm.info.x11.display, wm.info.x11.window, &hint);
    XFlush(wm.info.x11.display);
}

}  // namespace

void set_identity_hints() {
    // SDL 2 gives X11 one name for both halves of WM_CLASS; the class half is
    // what desktops match, so it gets the capital. set_window_icon puts the
    // lower-case instance name beside it.
    setenv("SDL_VIDEO_X11_WMCLASS", kClass, 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", kInstance, 1);
    SDL_SetHint("SDL_APP_ID", kInstance);  // what SDL 3 and sdl2-compat read instead
}

void set_window_icon(SDL_Window* window) {
    if (!window) return;

    name_x11_window(window);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, kIconPng, sizeof kIconPng)) return;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return;
    }
    int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace sdlhost
