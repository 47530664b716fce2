#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "hosts/sdl/pixel_sink.h"

namespace sdlhost {

namespace {

Rect unite(const Rect& a, const Rect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Native Wayland: the scaled pixels go into shared-memory buffers that are
// attached to SDL's own surface, so SDL never makes a GL context for the
// window. Two buffers as a rule: one the compositor may still be reading,
// one we draw into; a buffer handed back brings itself up to date by copying
// only what changed since it was last shown.
class WaylandSink final : public PixelSink {
public:
    static std::unique_ptr<WaylandSink> make(SDL_Window* window) {
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_WAYLAND || !wm.info.wl.display ||
            !wm.info.wl.surface)
            return nullptr;
        auto sink = std::unique_ptr<WaylandSink>(new WaylandSink(window, wm.info.wl.display, wm.info.wl.surface));
        if (!sink->shm_) return nullptr;
        return sink;
    }

    ~WaylandSink() override {
        for (Buffer& b : buffers_) drop(b);
        if (shm_) wl_shm_destroy(shm_);
        if (registry_) wl_registry_destroy(registry_);
        if (wrapper_) wl_proxy_wrapper_destroy(wrapper_);
        if (queue_) wl_event_queue_destroy(queue_);
    }

    void size(int& w, int& h) override { SDL_GetWindowSizeInPixels(window_, &w, &h); }

    void put(Scaler& scaler, const Source& src, const Rect& out) override {
        if (out.w <= 0 || out.h <= 0) return;
        Buffer* b = target();
        if (!b) return;
        const Rect r = clip(*b, out);
        if (r.w <= 0 || r.h <= 0) return;
        scaler.scale(src, r, b->pixels + static_cast<std::size_t>(r.y) * b->w + r.x, b->w);
        damage_ = unite(damage_, r);
        rects_.push_back(r);
    }

    void clear(const std::vector<Rect>& rects) override {
        Buffer* b = target();
        if (!b) return;
        for (const Rect& out : rects) {
            const Rect r = clip(*b, out);
            if (r.w <= 0 || r.h <= 0) continue;
            for (int y = r.y; y < r.y + r.h; ++y)
                std::fill_n(b->pixels + static_cast<std::size_t>(y) * b->w + r.x, r.w, 0u);
            damage_ = unite(damage_, r);
            rects_.push_back(r);
        }
    }

    void finish() override {
        Buffer* b = drawing_;
        drawing_ = nullptr;
        if (!b || rects_.empty()) return;
        wl_surface_attach(surface_, b->buffer, 0, 0);
        const bool by_buffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4;
        int sw = 0;
        SDL_GetWindowSize(window_, &sw, nullptr);
        const int scale = sw > 0 ? std::max(1, b->w / sw) : 1;
        for (const Rect& r : rects_) {
            if (by_buffer)
                wl_surface_damage_buffer(surface_, r.x, r.y, r.w, r.h);
            else  // surface coordinates, rounded outwards
                wl_surface_damage(surface_,
                                  r.x / scale,
                                  r.y / scale,
                                  (r.x + r.w + scale - 1) / scale - r.x / scale,
                                  (r.y + r.h + scale - 1) / scale - r.y / scale);
        }
        wl_surface_commit(surface_);
        b->busy = true;
        b->stale = {};
        for (Buffer& other : buffers_)
            if (&other != b && other.buffer) other.stale = unite(other.stale, damage_);
        front_ = b;
        rects_.clear();
        damage_ = {};
        wl_display_flush(display_);
    }

private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint32_t* pixels = nullptr;
        std::size_t bytes = 0;
        int w = 0, h = 0;
        bool busy = false;  // the compositor may still read it
        Rect stale;         // what changed on screen since it was last shown
    };

    WaylandSink(SDL_Window* window, wl_display* display, wl_surface* surface)
        : window_(window), display_(display), surface_(surface) {
        // Our own queue: the buffers' release events are ours to read, when we
        // need a buffer, and never run inside SDL's event pump.
        queue_ = wl_display_create_queue(display_);
        wrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
        if (!queue_ || !wrapper_) return;
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper_), queue_);
        registry_ = wl_display_get_registry(wrapper_);
        static const wl_registry_listener listener = {&WaylandSink::global, &WaylandSink::global_remove};
        wl_registry_add_listener(registry_, &listener, this);
        if (wl_display_roundtrip_queue(display_, queue_) < 0 && shm_) {
            wl_shm_destroy(shm_);
            shm_ = nullptr;
        }
    }

    static void global(void* self, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
        auto* sink = static_cast<WaylandSink*>(self);
        if (!sink->shm_ && std::strcmp(interface, wl_shm_interface.name) == 0)
            sink->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
    static void global_remove(void*, wl_registry*, std::uint32_t) {}

    static void released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

    static Rect clip(const Buffer& b, const Rect& r) {
        const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
        const int x1 = std::min(r.x + r.w, b.w), y1 = std::min(r.y + r.h, b.h);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }

    // The buffer this picture is drawn into, up to date but for what the
    // picture itself brings.
    Buffer* target() {
        if (drawing_) return drawing_;
        int w = 0, h = 0;
        size(w, h);
        if (w <= 0 || h <= 0) return nullptr;
        wl_display_dispatch_queue_pending(display_, queue_);
        // The size changed: the old pictures are of no more use, and the
        // compositor has, or will have, the newest one.
        for (Buffer& old : buffers_)
            if (&old != front_ && old.buffer && (old.w != w || old.h != h)) drop(old);
        Buffer* b = free_buffer(w, h, 2);
        if (!b) {
            // The compositor hands one back once it has the newer picture.
            wl_display_roundtrip_queue(display_, queue_);
            b = free_buffer(w, h, buffers_.size());
        }
        if (!b) return nullptr;
        if (!b->buffer || b->w != w || b->h != h) {
            drop(*b);
            if (!allocate(*b, w, h)) return nullptr;
        }
        if (b != front_ && front_ && front_->w == w && front_->h == h) {
            const Rect r = clip(*b, b->stale);
            for (int y = r.y; y < r.y + r.h; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * w + r.x;
                std::memcpy(b->pixels + at, front_->pixels + at, static_cast<std::size_t>(r.w) * 4);
            }
        }
        b->stale = {};
        drawing_ = b;
        return b;
    }

    // The front buffer when the compositor is done with it (nothing to
    // copy), else another it is done with, else a new one while there are
    // fewer than most.
    Buffer* free_buffer(int w, int h, std::size_t most) {
        if (front_ && !front_->busy && front_->w == w && front_->h == h) return front_;
        std::size_t made = 0;
        for (Buffer& b : buffers_) {
            if (!b.buffer) continue;
            ++made;
            if (&b != front_ && !b.busy) return &b;
        }
        if (made < most)
            for (Buffer& b : buffers_)
                if (!b.buffer) return &b;
        if (most < buffers_.size()) return nullptr;
        // a compositor that holds them all: better a torn picture than none
        return front_;
    }

    bool allocate(Buffer& b, int w, int h) {
        const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
        const int fd = memfd_create("tizzymop-picture", MFD_CLOEXEC);
        if (fd < 0) return false;
        if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
            ::close(fd);
            return false;
        }
        void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (at == MAP_FAILED) {
            ::close(fd);
            return false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
        b.buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
        wl_shm_pool_destroy(pool);
        ::close(fd);
        if (!b.buffer) {
            munmap(at, bytes);
            return false;
        }
        static const wl_buffer_listener listener = {&WaylandSink::released};
        wl_buffer_add_listener(b.buffer, &listener, &b);
        b.pixels = static_cast<std::uint32_t*>(at);
        b.bytes = bytes;
        b.w = w;
        b.h = h;
        b.busy = false;
        b.stale = {0, 0, w, h};
        return true;
    }

    void drop(Buffer& b) {
        if (b.buffer) wl_buffer_destroy(b.buffer);
        if (b.pixels) munmap(b.pixels, b.bytes);
        if (front_ == &b) front_ = nullptr;
        b = Buffer{};
    }

    SDL_Window* window_;
    wl_display* display_;
    wl_surface* surface_;
    wl_event_queue* queue_ = nullptr;
    wl_display* wrapper_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    std::array<Buffer, 3> buffers_;  // a third only while two are held
    Buffer* front_ = nullptr;        // the last one committed
    Buffer* drawing_ = nullptr;      // this picture's
    std::vector<Rect> rects_;
    Rect damage_;
};

}  // namespace

std::unique_ptr<PixelSink> make_wayland_sink(SDL_Window* window) {
    return WaylandSink::make(window);
}

}  // namespace sdlhost
