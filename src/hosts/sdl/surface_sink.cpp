/*
 * Draws the picture by software into the window's own SDL surface. Both put and clear write pixels
 * there and note the rectangle in changed_, and nothing is sent to the window until finish hands
 * the whole list over in one update. The surface is asked for anew in each call, and a call that
 * gets none draws nothing.
 */
#include <SDL.h>

#include <algorithm>

#include "hosts/sdl/pixel_sink.h"

namespace sdlhost {

namespace {

// Anywhere else (Wayland, a framebuffer console): SDL's window surface.
class SurfaceSink final : public PixelSink {
public:
    explicit SurfaceSink(SDL_Window* window) : window_(window) {}

    bool usable() { return surface() != nullptr; }

    void size(int& w, int& h) override {
        SDL_Surface* s = surface();
        w = s ? s->w : 0;
        h = s ? s->h : 0;
    }

    // Nothing here clips out to the surface, so the caller must keep it inside.
    void put(Scaler& scaler, const Source& src, const Rect& out) override {
        SDL_Surface* s = surface();
        if (!s || out.w <= 0 || out.h <= 0) return;
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        auto* pixels = static_cast<std::uint8_t*>(s->pixels);
        // Both formats hold red, green and blue in the same bits of a 32-bit word, so the scaler
        // can write straight into the surface. Its stride counts pixels, not bytes: a pitch of
        // 7680 gives 1920.
        if (s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888) {
            auto* dst = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(out.y) * s->pitch) + out.x;
            scaler.scale(src, out, dst, s->pitch / 4);
        } else {
            // another layout: a band at a time through SDL's converter
            const int rows = std::max(1, static_cast<int>(kStripBytes / (static_cast<std::size_t>(out.w) * 4)));
            band_.resize(static_cast<std::size_t>(out.w) * rows);
            const int bpp = s->format->BytesPerPixel;
            for (int y = 0; y < out.h; y += rows) {
                // The last band may be shorter: 100 lines in bands of 40 go as 40, 40 and 20.
                const int n = std::min(rows, out.h - y);
                scaler.scale(src, {out.x, out.y + y, out.w, n}, band_.data(), out.w);
                SDL_ConvertPixels(out.w,
                                  n,
                                  SDL_PIXELFORMAT_RGB888,
                                  band_.data(),
                                  out.w * 4,
                                  s->format->format,
                                  pixels + static_cast<std::size_t>(out.y + y) * s->pitch + out.x * bpp,
                                  s->pitch);
            }
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
        changed_.push_back({out.x, out.y, out.w, out.h});
    }

    void clear(const std::vector<Rect>& rects) override {
        SDL_Surface* s = surface();
        if (!s) return;
        for (const Rect& r : rects) {
            if (r.w <= 0 || r.h <= 0) continue;
            SDL_Rect sr{r.x, r.y, r.w, r.h};
            SDL_FillRect(s, &sr, SDL_MapRGB(s->format, 0, 0, 0));
            changed_.push_back(sr);
        }
    }

    void finish() override {
        // With nothing drawn, the window is left alone.
        if (!changed_.empty())
            SDL_UpdateWindowSurfaceRects(window_, changed_.data(), static_cast<int>(changed_.size()));
        changed_.clear();
    }

private:
    SDL_Surface* surface() { return SDL_GetWindowSurface(window_); }  // SDL remakes it after a resize

    SDL_Window* window_;
    std::vector<std::uint32_t> band_;
    std::vector<SDL_Rect> changed_;
};

}  // namespace

// Null when SDL has no surface to give for this window.
std::unique_ptr<PixelSink> make_surface_sink(SDL_Window* window) {
    auto sink = std::make_unique<SurfaceSink>(window);
    if (!sink->usable()) return nullptr;
    return sink;
}

}  // namespace sdlhost
