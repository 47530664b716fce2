#include "hosts/sdl/display.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "hosts/sdl/layout.h"
#include "hosts/sdl/window_identity.h"

namespace sdlhost {

namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 720;
// Scaled pixels go to the X server through a strip this big, a band of rows
// at a time: memory stays flat whatever the screen's size. Each band waits
// for the server once; a busy server makes that wait long, so a 4K frame
// takes six bands, not two dozen.
constexpr std::size_t kStripBytes = 4 << 20;
constexpr std::size_t kSmallPutBytes = 64 << 10;

// X errors while we try something that may fail (shared memory on a remote
// server, a window manager's window that has gone) are noted, not fatal.
bool x_error_seen = false;
int note_x_error(::Display*, XErrorEvent*) {
    x_error_seen = true;
    return 0;
}
struct XErrorTrap {
    ::Display* display;
    int (*old)(::Display*, XErrorEvent*);
    explicit XErrorTrap(::Display* d) : display(d) {
        XSync(display, False);
        x_error_seen = false;
        old = XSetErrorHandler(note_x_error);
    }
    // Call once, last: errors after it are no longer trapped.
    bool failed() {
        XSync(display, False);
        return x_error_seen;
    }
    ~XErrorTrap() { XSetErrorHandler(old); }
};

// Whether a window manager runs on this X display: it names its own check
// window on the root, and that window names itself.
bool window_manager_running() {
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return true;  // cannot tell: let SDL ask for full screen
    bool running = false;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    auto window_in = [&](Window w) -> Window {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        Window found = None;
        if (XGetWindowProperty(d, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) == Success &&
            type == XA_WINDOW && format == 32 && count == 1)
            found = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return found;
    };
    if (check != None) {
        XErrorTrap trap(d);
        Window w = window_in(DefaultRootWindow(d));
        Window self = w != None ? window_in(w) : None;
        running = !trap.failed() && w != None && self == w;
    }
    XCloseDisplay(d);
    return running;
}

// X11: the scaled pixels go to SDL's window through a shared-memory strip
// (a plain image where the server is not on this machine).
class XSink final : public PixelSink {
public:
    static std::unique_ptr<XSink> make(SDL_Window* window) {
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return nullptr;
        auto sink = std::unique_ptr<XSink>(new XSink(window, wm.info.x11.display, wm.info.x11.window));
        if (!sink->usable()) return nullptr;
        return sink;
    }
    ~XSink() override {
        drop_image();
        if (gc_) XFreeGC(display_, gc_);
    }

    const char* path() const { return shm_ok_ ? "x11-shm" : "x11"; }

    void size(int& w, int& h) override { SDL_GetWindowSize(window_, &w, &h); }

    void put(Scaler& scaler, const std::uint32_t* src, const Rect& out) override {
        if (out.w <= 0 || out.h <= 0) return;
        // A balloon or a cursor travels in the request itself: nothing to
        // wait for.
        if (static_cast<std::size_t>(out.w) * out.h * 4 <= kSmallPutBytes) {
            small_.resize(static_cast<std::size_t>(out.w) * out.h);
            scaler.scale(src, out, small_.data(), out.w);
            XImage* image = XCreateImage(display_,
                                         visual_,
                                         static_cast<unsigned>(depth_),
                                         ZPixmap,
                                         0,
                                         reinterpret_cast<char*>(small_.data()),
                                         static_cast<unsigned>(out.w),
                                         static_cast<unsigned>(out.h),
                                         32,
                                         out.w * 4);
            if (!image) return;
            XPutImage(display_, xwindow_, gc_, image, 0, 0, out.x, out.y, out.w, out.h);
            image->data = nullptr;  // ours
            XDestroyImage(image);
            return;
        }
        if (!strip(out.w)) return;
        const int pitch = image_->bytes_per_line / 4;
        for (int y = 0; y < out.h; y += rows_) {
            const int band = std::min(rows_, out.h - y);
            scaler.scale(src, {out.x, out.y + y, out.w, band}, reinterpret_cast<std::uint32_t*>(image_->data), pitch);
            if (shm_)
                XShmPutImage(display_, xwindow_, gc_, image_, 0, 0, out.x, out.y + y, out.w, band, False);
            else
                XPutImage(display_, xwindow_, gc_, image_, 0, 0, out.x, out.y + y, out.w, band);
            // The server reads the strip when it gets to it: wait before
            // writing the next band into it.
            if (shm_) XSync(display_, False);
        }
    }

    void clear(const std::vector<Rect>& rects) override {
        for (const Rect& r : rects)
            if (r.w > 0 && r.h > 0) XFillRectangle(display_, xwindow_, gc_, r.x, r.y, r.w, r.h);
    }

    // Every band through the strip was waited for already.
    void finish() override { XFlush(display_); }

private:
    XSink(SDL_Window* window, ::Display* display, Window xwindow)
        : window_(window), display_(display), xwindow_(xwindow) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, xwindow_, &a)) return;
        visual_ = a.visual;
        depth_ = a.depth;
        // 0x00RRGGBB as the server lays it out in memory, as on any PC today
        const bool little = [] {
            const std::uint32_t one = 1;
            unsigned char first;
            std::memcpy(&first, &one, 1);
            return first == 1;
        }();
        if (!visual_ || visual_->red_mask != 0xFF0000 || visual_->green_mask != 0xFF00 || visual_->blue_mask != 0xFF ||
            (depth_ != 24 && depth_ != 32) || (ImageByteOrder(display_) == LSBFirst) != little)
            return;
        int formats = 0;
        XPixmapFormatValues* f = XListPixmapFormats(display_, &formats);
        for (int i = 0; i < formats; ++i)
            if (f[i].depth == depth_ && f[i].bits_per_pixel == 32) format_ok_ = true;
        if (f) XFree(f);
        if (!format_ok_) return;
        XGCValues values{};
        values.foreground = 0;  // black in this visual
        values.graphics_exposures = False;
        gc_ = XCreateGC(display_, xwindow_, GCForeground | GCGraphicsExposures, &values);
        int major = 0, minor = 0;
        Bool pixmaps = False;
        shm_ok_ = XShmQueryExtension(display_) && XShmQueryVersion(display_, &major, &minor, &pixmaps);
    }

    bool usable() const { return format_ok_ && gc_; }

    // A strip at least w pixels wide.
    bool strip(int w) {
        if (image_ && image_->width >= w) return true;
        drop_image();
        int full_h = 0;
        SDL_GetWindowSize(window_, nullptr, &full_h);
        rows_ = std::clamp(static_cast<int>(kStripBytes / (static_cast<std::size_t>(w) * 4)), 1, std::max(1, full_h));
        if (shm_ok_ && make_shm_image(w)) return true;
        shm_ok_ = false;
        heap_.assign(static_cast<std::size_t>(w) * rows_, 0);
        image_ = XCreateImage(display_,
                              visual_,
                              static_cast<unsigned>(depth_),
                              ZPixmap,
                              0,
                              reinterpret_cast<char*>(heap_.data()),
                              static_cast<unsigned>(w),
                              static_cast<unsigned>(rows_),
                              32,
                              w * 4);
        return image_ != nullptr;
    }

    bool make_shm_image(int w) {
        info_ = {};
        image_ = XShmCreateImage(display_,
                                 visual_,
                                 static_cast<unsigned>(depth_),
                                 ZPixmap,
                                 nullptr,
                                 &info_,
                                 static_cast<unsigned>(w),
                                 static_cast<unsigned>(rows_));
        if (!image_) return false;
        info_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * rows_, IPC_CREAT | 0600);
        if (info_.shmid < 0) return fail_shm();
        info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        if (info_.shmaddr == reinterpret_cast<char*>(-1)) {
            info_.shmaddr = image_->data = nullptr;
            shmctl(info_.shmid, IPC_RMID, nullptr);
            return fail_shm();
        }
        info_.readOnly = True;
        bool attached = false;
        {
            XErrorTrap trap(display_);
            attached = XShmAttach(display_, &info_) && !trap.failed();
        }
        shmctl(info_.shmid, IPC_RMID, nullptr);  // gone once both sides let go
        if (!attached) {
            shmdt(info_.shmaddr);
            info_.shmaddr = image_->data = nullptr;
            return fail_shm();
        }
        shm_ = true;
        return true;
    }

    bool fail_shm() {
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }

    void drop_image() {
        if (!image_) return;
        if (shm_) {
            XShmDetach(display_, &info_);
            XSync(display_, False);
            shmdt(info_.shmaddr);
            shm_ = false;
        }
        image_->data = nullptr;  // ours, not Xlib's to free
        XDestroyImage(image_);
        image_ = nullptr;
        heap_.clear();
        heap_.shrink_to_fit();
    }

    SDL_Window* window_;
    ::Display* display_;
    Window xwindow_;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    bool format_ok_ = false;
    GC gc_ = nullptr;
    bool shm_ok_ = false;
    bool shm_ = false;
    XShmSegmentInfo info_{};
    XImage* image_ = nullptr;
    int rows_ = 1;
    std::vector<std::uint32_t> heap_;
    std::vector<std::uint32_t> small_;
};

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

    void put(Scaler& scaler, const std::uint32_t* src, const Rect& out) override {
        SDL_Surface* s = surface();
        if (!s || out.w <= 0 || out.h <= 0) return;
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        auto* pixels = static_cast<std::uint8_t*>(s->pixels);
        if (s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888) {
            auto* dst = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(out.y) * s->pitch) + out.x;
            scaler.scale(src, out, dst, s->pitch / 4);
        } else {
            // another layout: a band at a time through SDL's converter
            const int rows = std::max(1, static_cast<int>(kStripBytes / (static_cast<std::size_t>(out.w) * 4)));
            band_.resize(static_cast<std::size_t>(out.w) * rows);
            const int bpp = s->format->BytesPerPixel;
            for (int y = 0; y < out.h; y += rows) {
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

constexpr std::uint32_t rgb(const host::Rgb& c) {
    return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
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
    // whole screen itself.
    no_wm_ = !windowed && x11 && !window_manager_running();

    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = kWindowWidth, h = kWindowHeight;
    SDL_Rect bounds{};
    if (no_wm_ && SDL_GetDisplayBounds(0, &bounds) == 0) {
        flags |= SDL_WINDOW_BORDERLESS;
        x = bounds.x, y = bounds.y, w = bounds.w, h = bounds.h;
    } else {
        no_wm_ = false;
        flags |= SDL_WINDOW_RESIZABLE;
        if (!windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow("Tizzymop", x, y, w, h, flags | SDL_WINDOW_HIDDEN);
    if (!window_) return SDL_GetError();
    set_window_icon(window_);
    SDL_SetWindowMinimumSize(window_, 320, 240);

    if (!make_sink()) {
        std::string why = SDL_GetError();
        close();
        return why.empty() ? "no way to draw into the window" : why;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_ShowWindow(window_);
    if (no_wm_) {
        // Nobody else will give it the keyboard.
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        if (SDL_GetWindowWMInfo(window_, &wm) && wm.subsystem == SDL_SYSWM_X11) {
            XSetInputFocus(wm.info.x11.display, wm.info.x11.window, RevertToPointerRoot, CurrentTime);
            XFlush(wm.info.x11.display);
        }
    }
    regrab();
    return {};
}

bool Display::make_sink() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        if (auto x = XSink::make(window_)) {
            path_ = x->path();
            sink_ = std::move(x);
            return true;
        }
        // SDL's own surface on X11 is a shared-memory image too; without
        // this it would load GL only to copy pixels.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // Elsewhere (native Wayland has no surface of its own) SDL may back
    // the surface with a texture.
    auto s = std::make_unique<SurfaceSink>(window_);
    if (!s->usable()) return false;
    path_ = "sdl-surface";
    sink_ = std::move(s);
    return true;
}

void Display::close() {
    release_grab();
    sink_.reset();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    planned_ = false;
}

void Display::regrab() {
    if (!window_ || !grab_) return;
    SDL_SetWindowGrab(window_, SDL_TRUE);
    SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
    SDL_SetWindowMouseGrab(window_, SDL_TRUE);
}

void Display::release_grab() {
    if (!window_) return;
    SDL_SetWindowKeyboardGrab(window_, SDL_FALSE);
    SDL_SetWindowMouseGrab(window_, SDL_FALSE);
    SDL_SetWindowGrab(window_, SDL_FALSE);
}

void Display::show_graphics(const host::Screen& s) {
    if (s.width <= 0 || s.height <= 0) return;
    std::array<std::uint32_t, 16> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = rgb(s.palette[i]);
    const std::size_t n = static_cast<std::size_t>(s.width) * s.height;
    const bool fresh = !graphics_ || blinking_ || s.width != width_ || s.height != height_ || palette != palette_ ||
                       indices_.size() != n;
    blinking_ = false;
    graphics_ = true;
    width_ = s.width;
    height_ = s.height;
    palette_ = palette;
    if (fresh) {
        indices_.assign(n, 0);
        if (s.pixels) std::memcpy(indices_.data(), s.pixels, n);
        picture_.resize(n);
        for (std::size_t i = 0; i < n; ++i) picture_[i] = palette_[indices_[i] & 0x0F];
        planned_ = false;
        send_all();
        return;
    }
    if (!s.pixels) return;
    // Only the rows that changed are recoloured, and only their changed span.
    int x0 = width_, x1 = 0, y0 = height_, y1 = 0;
    for (int y = 0; y < height_; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width_;
        const std::uint8_t* now = s.pixels + at;
        std::uint8_t* was = indices_.data() + at;
        if (std::memcmp(now, was, static_cast<std::size_t>(width_)) == 0) continue;
        int a = 0, b = width_;
        while (now[a] == was[a]) ++a;
        while (now[b - 1] == was[b - 1]) --b;
        std::memcpy(was + a, now + a, static_cast<std::size_t>(b - a));
        for (int x = a; x < b; ++x) picture_[at + x] = palette_[now[x] & 0x0F];
        x0 = std::min(x0, a), x1 = std::max(x1, b);
        y0 = std::min(y0, y), y1 = y + 1;
    }
    if (x0 < x1) send({x0, y0, x1 - x0, y1 - y0});
}

void Display::show_blinking(hosts::Image cursor_on, hosts::Image cursor_off, bool on) {
    blink_images_[0] = std::move(cursor_off);
    blink_images_[1] = std::move(cursor_on);
    const bool fresh = !blinking_;
    blinking_ = true;
    graphics_ = false;
    if (fresh) width_ = height_ = 0;
    cursor_on_ = on;
    show_rgb(blink_images_[on ? 1 : 0]);
    // where the two differ: the cursor's cell, all a blink has to send
    blink_rect_ = {};
    const hosts::Image &a = blink_images_[0], &b = blink_images_[1];
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return;
    int x0 = a.width, x1 = 0, y0 = a.height, y1 = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
            if (a.pixels[i] == b.pixels[i]) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y), y1 = y + 1;
        }
    }
    if (x0 < x1) blink_rect_ = {x0, y0, x1 - x0, y1 - y0};
}

void Display::blink(bool on) {
    if (!blinking_ || on == cursor_on_) return;
    cursor_on_ = on;
    const hosts::Image& image = blink_images_[on ? 1 : 0];
    const Rect& r = blink_rect_;
    if (r.w <= 0 || image.width != width_ || picture_.size() != image.pixels.size()) return;
    for (int y = r.y; y < r.y + r.h; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width_ + r.x;
        std::memcpy(picture_.data() + at, image.pixels.data() + at, static_cast<std::size_t>(r.w) * 4);
    }
    send(r);
}

// Only the rows that differ from what is shown are sent (a blink is the
// cursor's cell, a new text line its row).
void Display::show_rgb(const hosts::Image& image) {
    if (image.width <= 0 || image.height <= 0) return;
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    if (image.width != width_ || image.height != height_ || picture_.size() != n) {
        width_ = image.width;
        height_ = image.height;
        picture_ = image.pixels;
        planned_ = false;
        send_all();
        return;
    }
    int x0 = width_, x1 = 0, y0 = height_, y1 = 0;
    for (int y = 0; y < height_; ++y) {
        const std::uint32_t* now = image.pixels.data() + static_cast<std::size_t>(y) * width_;
        std::uint32_t* was = picture_.data() + static_cast<std::size_t>(y) * width_;
        if (std::memcmp(now, was, static_cast<std::size_t>(width_) * 4) == 0) continue;
        int a = 0, b = width_;
        while (now[a] == was[a]) ++a;
        while (now[b - 1] == was[b - 1]) --b;
        std::memcpy(was + a, now + a, static_cast<std::size_t>(b - a) * 4);
        x0 = std::min(x0, a), x1 = std::max(x1, b);
        y0 = std::min(y0, y), y1 = y + 1;
    }
    if (x0 < x1) send({x0, y0, x1 - x0, y1 - y0});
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
    if (!sink_ || picture_.empty()) return;
    if (replan()) return send_all();
    sink_->put(scaler_, picture_.data(), scaler_.window_rect(changed));
    sink_->finish();
}

void Display::send_all() {
    if (!sink_ || picture_.empty()) return;
    replan();
    const Rect& d = scaler_.layout().dest;
    const int w = scaler_.out_w(), h = scaler_.out_h();
    // the black around the picture
    sink_->clear(
        {{0, 0, w, d.y}, {0, d.y + d.h, w, h - d.y - d.h}, {0, d.y, d.x, d.h}, {d.x + d.w, d.y, w - d.x - d.w, d.h}});
    sink_->put(scaler_, picture_.data(), d);
    sink_->finish();
}

void Display::redraw() {
    planned_ = false;
    send_all();
}

}  // namespace sdlhost
