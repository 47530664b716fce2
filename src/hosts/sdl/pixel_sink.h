// Where the window's scaled pixels go: an X11 window through shared memory
// (x11_sink.h), shared-memory buffers on a Wayland surface, or SDL's window
// surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/sdl/scaler.h"

struct SDL_Window;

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

// Native Wayland through shared-memory buffers on SDL's surface ("wayland-shm");
// null where the window is not a Wayland one or the compositor has no wl_shm.
std::unique_ptr<PixelSink> make_wayland_sink(SDL_Window* window);
// SDL's own window surface; null when SDL gives none.
std::unique_ptr<PixelSink> make_surface_sink(SDL_Window* window);

}  // namespace sdlhost
