#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "hosts/sdl/pixel_sink.h"

namespace sdlhost {

namespace {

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
}  // namespace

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

namespace {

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

}  // namespace

std::unique_ptr<PixelSink> make_x11_sink(SDL_Window* window, const char*& path) {
    auto sink = XSink::make(window);
    if (sink) path = sink->path();
    return sink;
}

}  // namespace sdlhost
