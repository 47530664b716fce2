#include "hosts/sdl/window_identity.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <vector>

#include "hosts/sdl/window_icon.h"

namespace sdlhost {

namespace {

void name_x11_window(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return;
    XClassHint hint;
    hint.res_name = const_cast<char*>(kWindowInstance);
    hint.res_class = const_cast<char*>(kWindowClass);
    XSetClassHint(wm.info.x11.display, wm.info.x11.window, &hint);
    XFlush(wm.info.x11.display);
}

}  // namespace

void set_identity_hints() {
    // SDL 2 gives X11 one name for both halves of WM_CLASS; the class half is
    // what desktops match, so it gets the capital. set_window_icon puts the
    // lower-case instance name beside it.
    setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowInstance, 1);
    SDL_SetHint("SDL_APP_ID", kWindowInstance);  // what SDL 3 and sdl2-compat read instead
}

void set_window_icon(SDL_Window* window) {
    if (!window) return;

    name_x11_window(window);

    IconPixels pixels = window_icon();
    if (pixels.rgba.empty()) return;
    const int w = pixels.width, h = pixels.height;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace sdlhost
