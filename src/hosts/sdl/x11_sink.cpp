#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "hosts/sdl/x11_sink.h"

namespace sdlhost {

namespace {

// X errors of the requests we try that may fail (shared memory on a remote
// server, a window manager's window that has gone) are noted, not fatal;
// anyone else's go where they went before.
bool x_error_seen = false;
unsigned long x_error_from = 0;
int (*x_error_before)(::Display*, XErrorEvent*) = nullptr;
int note_x_error(::Display* d, XErrorEvent* e) {
    if (e->serial >= x_error_from) {
        x_error_seen = true;
        return 0;
    }
    return x_error_before ? x_error_before(d, e) : 0;
}
struct XErrorTrap {
    ::Display* display;
    explicit XErrorTrap(::Display* d) : display(d) {
        x_error_seen = false;
        x_error_from = NextRequest(display);
        x_error_before = XSetErrorHandler(note_x_error);
    }
    // Call once, last: errors after it are no longer trapped. A request
    // with a reply has had its error already; one without is waited for.
    bool failed(bool replied) {
        if (!replied) XSync(display, False);
        return x_error_seen;
    }
    ~XErrorTrap() { XSetErrorHandler(x_error_before); }
};

// Whether a window manager runs on this X display: it names its own check
// window on the root, and that window names itself.
}  // namespace

bool window_manager_running(::Display* d, Atom check) {
    if (check == None) return false;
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
    XErrorTrap trap(d);
    Window w = window_in(DefaultRootWindow(d));
    Window self = w != None ? window_in(w) : None;
    return !trap.failed(true) && w != None && self == w;
}

namespace {

// X11: the scaled pixels go to the window through a shared-memory strip
// (a plain image where the server is not on this machine).
class XSink final : public PixelSink {
public:
    static std::unique_ptr<XSink> make(::Display* display, Window xwindow, WindowSize size) {
        if (!display || !xwindow || !size) return nullptr;
        auto sink = std::unique_ptr<XSink>(new XSink(display, xwindow, std::move(size)));
        if (!sink->usable()) return nullptr;
        return sink;
    }
    ~XSink() override {
        drop_pixmap();
        if (window_picture_) XRenderFreePicture(display_, window_picture_);
        drop_image();
        if (gc_) XFreeGC(display_, gc_);
    }

    const char* path() const { return shm_ok_ ? "x11-shm" : "x11"; }

    void size(int& w, int& h) override { window_size_(w, h); }

    void put(Scaler& scaler, const Source& src, const Rect& out) override {
        if (out.w <= 0 || out.h <= 0) return;
        if (!server_enlarges(scaler)) return send(scaler, src, out, xwindow_);
        // Only the picture so far goes out; the server enlarges the rest.
        const Rect& d = scaler.layout().dest;
        const int x = out.x - d.x, y = out.y - d.y;
        const Rect part{
            x / by_x_, y / by_y_, (x + out.w - 1) / by_x_ - x / by_x_ + 1, (y + out.h - 1) / by_y_ - y / by_y_ + 1};
        // A band at a time, each shown as soon as it is there.
        const int rows = std::max(1, static_cast<int>(kStripBytes / 2 / (static_cast<std::size_t>(part.w) * 4)));
        for (int top = part.y; top < part.y + part.h; top += rows) {
            const int bottom = std::min(top + rows, part.y + part.h);
            send(part_, src, {part.x, top, part.w, bottom - top}, pixmap_);
            const int from = std::max(y, top * by_y_), to = std::min(y + out.h, bottom * by_y_);
            XRenderComposite(display_,
                             PictOpSrc,
                             pixmap_picture_,
                             None,
                             window_picture_,
                             x,
                             from,
                             0,
                             0,
                             out.x,
                             d.y + from,
                             static_cast<unsigned>(out.w),
                             static_cast<unsigned>(to - from));
        }
    }

    void clear(const std::vector<Rect>& rects) override {
        for (const Rect& r : rects)
            if (r.w > 0 && r.h > 0) XFillRectangle(display_, xwindow_, gc_, r.x, r.y, r.w, r.h);
    }

    // The last bands are waited for only when their half is written again.
    void finish() override { XFlush(display_); }

private:
    // Scales out (the scaler's pixels) into the same place of to.
    void send(Scaler& scaler, const Source& src, const Rect& out, Drawable to) {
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
            XPutImage(display_, to, gc_, image, 0, 0, out.x, out.y, out.w, out.h);
            image->data = nullptr;  // ours
            XDestroyImage(image);
            return;
        }
        if (!strip(out.w)) return;
        const int pitch = image_->bytes_per_line / 4;
        for (int y = 0; y < out.h; y += rows_) {
            const int band = std::min(rows_, out.h - y);
            // The server reads a half of the strip when it gets to it: a
            // half sent before waits for it, the other half is written
            // meanwhile.
            if (sent_[half_]) {
                XSync(display_, False);
                sent_[0] = sent_[1] = false;
            }
            const int top = half_ * rows_;
            scaler.scale(src,
                         {out.x, out.y + y, out.w, band},
                         reinterpret_cast<std::uint32_t*>(image_->data) + static_cast<std::size_t>(top) * pitch,
                         pitch);
            if (shm_) {
                XShmPutImage(display_, to, gc_, image_, 0, top, out.x, out.y + y, out.w, band, False);
                sent_[half_] = true;
                half_ ^= 1;
            } else {
                XPutImage(display_, to, gc_, image_, 0, top, out.x, out.y + y, out.w, band);
            }
        }
    }

    // Where the layout enlarges an axis by whole pixels and no more, nearest
    // sampling by the X server (XRender) gives the same pixels: only the
    // picture at its own size on that axis is sent, into a pixmap that the
    // server enlarges into the window. True when it does for this plan.
    bool server_enlarges(const Scaler& full) {
        const Layout& l = full.layout();
        const bool x = l.scale_x > 1 && l.dest.w == full.src_w() * l.scale_x;
        const bool y = l.scale_y > 1 && l.dest.h == full.src_h() * l.scale_y;
        if ((!x && !y) || !render_usable()) return false;
        const int by_x = x ? l.scale_x : 1, by_y = y ? l.scale_y : 1;
        if (pixmap_ && by_x == by_x_ && by_y == by_y_ && full.src_w() == part_.src_w() &&
            full.src_h() == part_.src_h() && l.dest.w == full_dest_.w && l.dest.h == full_dest_.h)
            return true;
        drop_pixmap();
        part_.plan_part(full.src_w(), full.src_h(), l, x, y);
        full_dest_ = l.dest;
        by_x_ = by_x;
        by_y_ = by_y;
        XErrorTrap trap(display_);
        pixmap_ = XCreatePixmap(
            display_, xwindow_, static_cast<unsigned>(part_.out_w()), static_cast<unsigned>(part_.out_h()), depth_);
        pixmap_picture_ = XRenderCreatePicture(display_, pixmap_, format_, 0, nullptr);
        XRenderSetPictureFilter(display_, pixmap_picture_, FilterNearest, nullptr, 0);
        XTransform t{};
        t.matrix[0][0] = XDoubleToFixed(1.0 / by_x);
        t.matrix[1][1] = XDoubleToFixed(1.0 / by_y);
        t.matrix[2][2] = XDoubleToFixed(1.0);
        XRenderSetPictureTransform(display_, pixmap_picture_, &t);
        if (!window_picture_) window_picture_ = XRenderCreatePicture(display_, xwindow_, format_, 0, nullptr);
        if (trap.failed(false)) {
            render_ = Render::No;
            drop_pixmap();
            return false;
        }
        return true;
    }

    // XRender with filters and transforms (0.6), asked only once it is wanted.
    bool render_usable() {
        if (render_ == Render::Unknown) {
            int event = 0, error = 0, major = 0, minor = 0;
            render_ = Render::No;
            if (XRenderQueryExtension(display_, &event, &error) && XRenderQueryVersion(display_, &major, &minor) &&
                (major > 0 || minor >= 6)) {
                format_ = XRenderFindVisualFormat(display_, visual_);
                if (format_) render_ = Render::Yes;
            }
        }
        return render_ == Render::Yes;
    }

    void drop_pixmap() {
        if (pixmap_picture_) XRenderFreePicture(display_, pixmap_picture_);
        if (pixmap_) XFreePixmap(display_, pixmap_);
        pixmap_picture_ = 0;
        pixmap_ = 0;
    }

    XSink(::Display* display, Window xwindow, WindowSize size)
        : window_size_(std::move(size)), display_(display), xwindow_(xwindow) {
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

    // A strip at least w pixels wide, in two halves of rows_ rows.
    bool strip(int w) {
        if (image_ && image_->width >= w) return true;
        drop_image();
        int full_w = 0, full_h = 0;
        window_size_(full_w, full_h);
        rows_ =
            std::clamp(static_cast<int>(kStripBytes / 2 / (static_cast<std::size_t>(w) * 4)), 1, std::max(1, full_h));
        if (shm_ok_ && make_shm_image(w)) return true;
        shm_ok_ = false;
        heap_.assign(static_cast<std::size_t>(w) * rows_ * 2, 0);
        image_ = XCreateImage(display_,
                              visual_,
                              static_cast<unsigned>(depth_),
                              ZPixmap,
                              0,
                              reinterpret_cast<char*>(heap_.data()),
                              static_cast<unsigned>(w),
                              static_cast<unsigned>(rows_ * 2),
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
                                 static_cast<unsigned>(rows_ * 2));
        if (!image_) return false;
        info_.shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * rows_ * 2, IPC_CREAT | 0600);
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
            attached = XShmAttach(display_, &info_) && !trap.failed(false);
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
        sent_[0] = sent_[1] = false;
        half_ = 0;
        image_->data = nullptr;  // ours, not Xlib's to free
        XDestroyImage(image_);
        image_ = nullptr;
        heap_.clear();
        heap_.shrink_to_fit();
    }

    WindowSize window_size_;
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
    int half_ = 0;                   // the half written next
    bool sent_[2] = {false, false};  // halves the server may not have read yet
    std::vector<std::uint32_t> heap_;
    std::vector<std::uint32_t> small_;
    // the server's enlargement
    enum class Render { Unknown, Yes, No } render_ = Render::Unknown;
    XRenderPictFormat* format_ = nullptr;
    ::Picture window_picture_ = 0;
    Pixmap pixmap_ = 0;
    ::Picture pixmap_picture_ = 0;
    Scaler part_;  // the picture as sent, at its own size on the server's axes
    Rect full_dest_;
    int by_x_ = 1, by_y_ = 1;
};

}  // namespace

std::unique_ptr<PixelSink> make_x11_sink(::Display* display, unsigned long window, WindowSize size, const char*& path) {
    auto sink = XSink::make(display, window, std::move(size));
    if (sink) path = sink->path();
    return sink;
}

}  // namespace sdlhost
