// Where the window's scaled pixels go: an X11 window through shared memory,
// shared-memory buffers on a Wayland surface, or SDL's window surface.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/sdl/scaler.h"

namespace sdlhost {

// Scaled pixels go to the X server through a strip this big, in two
// halves: one is written while the server reads the other, and memory stays
// flat whatever the screen's size.
constexpr std::size_t kStripBytes = 2 << 20;
constexpr std::size_t kSmallPutBytes = 64 << 10;

// Where scaled pixels go: an X11 window through shared memory, or SDL's
// window surface where there is no X11.
class PixelSink {
public:
    virtual ~PixelSink() = default;
    // The window's size in pixels.
    virtual void size(int& w, int& h) = 0;
    // Fills out (window pixels) from the scaler.
    virtual void put(Scaler& scaler, const Source& src, const Rect& out) = 0;
    // Paints these window rectangles black.
    virtual void clear(const std::vector<Rect>& rects) = 0;
    // After all puts and clears of one picture.
    virtual void finish() = 0;
};

// X11 through shared memory (a plain image where the server is not on this
// machine); null where the window is not an X11 one or its visual will not
// do. Names the way taken in path: "x11-shm" or "x11".
std::unique_ptr<PixelSink> make_x11_sink(SDL_Window* window, const char*& path);
// Native Wayland through shared-memory buffers on SDL's surface ("wayland-shm");
// null where the window is not a Wayland one or the compositor has no wl_shm.
std::unique_ptr<PixelSink> make_wayland_sink(SDL_Window* window);
// SDL's own window surface; null when SDL gives none.
std::unique_ptr<PixelSink> make_surface_sink(SDL_Window* window);

// Whether a window manager runs on the X display of this (X11) window,
// asked on SDL's own connection.
bool window_manager_running(SDL_Window* window);

}  // namespace sdlhost
