// Waits until the X screen shows a headless PNG as the window must show it:
// the layout's 4:3 place, black around it, the picture enlarged by whole
// pixels and shrunk smoothly (each screen pixel sampled at its centre, from
// at most two enlarged pixels a side). The expected picture is worked out
// here in floating point, apart from the toy's own scaler; a channel may be
// 2 off for the rounding of weights. With several PNGs, any one of them.
// With --render it writes that picture for a screen of W x H instead, which
// is how scripts/make-screenshots shows a headless shot on a monitor.
// Usage: picture_check TIMEOUT_MS EXPECTED.png [EXPECTED.png ...]
//        picture_check --render HEADLESS.png W H OUT.png
// Exit 0 when the screen matched (or the picture was written), 1 when it
// never did, 2 on bad input.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include "hosts/common/layout.h"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;  // 0x00RRGGBB
};

bool read_png(const char* path, Picture& p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB
    p.w = static_cast<int>(image.width);
    p.h = static_cast<int>(image.height);
    p.px.resize(static_cast<std::size_t>(p.w) * p.h);
    if (!png_image_finish_read(&image, nullptr, p.px.data(), 0, nullptr)) return false;
    for (auto& c : p.px) c &= 0xFFFFFF;
    return true;
}

// One axis: window pixel i of n, in a picture of src pixels enlarged scale
// times, comes from source pixels a and b, f of the way to b.
struct Sample {
    int a, b;
    double f;
};
Sample sample(int i, int n, int src, int scale) {
    const int big = src * scale;
    double u = (i + 0.5) * big / n - 0.5;
    if (u < 0) u = 0;
    int i0 = std::min(static_cast<int>(std::floor(u)), big - 1);
    int i1 = std::min(i0 + 1, big - 1);
    return {i0 / scale, i1 / scale, u - std::floor(u)};
}

Picture expected(const Picture& src, int out_w, int out_h) {
    Picture e{out_w, out_h, std::vector<std::uint32_t>(static_cast<std::size_t>(out_w) * out_h, 0)};
    hosts::Layout l = hosts::plan_layout(src.w, src.h, out_w, out_h);
    const hosts::Rect& d = l.dest;
    for (int y = 0; y < d.h; ++y) {
        Sample sy = sample(y, d.h, src.h, l.scale_y);
        for (int x = 0; x < d.w; ++x) {
            Sample sx = sample(x, d.w, src.w, l.scale_x);
            std::uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                auto c = [&](int row, int col) {
                    return static_cast<double>(src.px[static_cast<std::size_t>(row) * src.w + col] >> shift & 0xFF);
                };
                double top = c(sy.a, sx.a) * (1 - sx.f) + c(sy.a, sx.b) * sx.f;
                double bottom = c(sy.b, sx.a) * (1 - sx.f) + c(sy.b, sx.b) * sx.f;
                auto v = static_cast<std::uint32_t>(std::lround(top * (1 - sy.f) + bottom * sy.f));
                out |= v << shift;
            }
            e.px[static_cast<std::size_t>(d.y + y) * out_w + d.x + x] = out;
        }
    }
    return e;
}

struct Diff {
    long off = 0;  // pixels with a channel more than 2 away
    int worst = 0, at_x = -1, at_y = -1;
    std::uint32_t want = 0, got = 0;
};

Diff compare(const Picture& want, XImage* got) {
    Diff d;
    for (int y = 0; y < want.h; ++y) {
        for (int x = 0; x < want.w; ++x) {
            std::uint32_t w = want.px[static_cast<std::size_t>(y) * want.w + x];
            std::uint32_t g = static_cast<std::uint32_t>(XGetPixel(got, x, y)) & 0xFFFFFF;
            int worst = 0;
            for (int shift = 0; shift <= 16; shift += 8)
                worst = std::max(worst,
                                 std::abs(static_cast<int>(w >> shift & 0xFF) - static_cast<int>(g >> shift & 0xFF)));
            if (worst > 2) ++d.off;
            if (worst > d.worst) d = {d.off, worst, x, y, w, g};
        }
    }
    return d;
}

int render(int argc, char** argv) {
    Picture src;
    const int w = argc == 6 ? std::atoi(argv[3]) : 0, h = argc == 6 ? std::atoi(argv[4]) : 0;
    if (w <= 0 || h <= 0 || !read_png(argv[2], src) || src.w <= 0 || src.h <= 0) {
        std::fprintf(stderr, "usage: picture_check --render HEADLESS.png W H OUT.png\n");
        return 2;
    }
    Picture out = expected(src, w, h);
    for (auto& c : out.px) c |= 0xFF000000;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_write_to_file(&image, argv[5], 0, out.px.data(), 0, nullptr)) {
        std::fprintf(stderr, "picture_check: cannot write %s\n", argv[5]);
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--render") return render(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: picture_check TIMEOUT_MS EXPECTED.png [EXPECTED.png ...]\n");
        return 2;
    }
    const long timeout_ms = std::strtol(argv[1], nullptr, 10);
    std::vector<Picture> sources;
    for (int i = 2; i < argc; ++i) {
        Picture src;
        if (!read_png(argv[i], src) || src.w <= 0 || src.h <= 0) {
            std::fprintf(stderr, "picture_check: cannot read %s\n", argv[i]);
            return 2;
        }
        sources.push_back(std::move(src));
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "picture_check: cannot open display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const int w = DisplayWidth(display, screen), h = DisplayHeight(display, screen);
    std::vector<Picture> wants;
    for (const Picture& src : sources) wants.push_back(expected(src, w, h));

    auto start = std::chrono::steady_clock::now();
    Diff last;
    for (;;) {
        XImage* got = XGetImage(display, RootWindow(display, screen), 0, 0, w, h, AllPlanes, ZPixmap);
        if (!got) return 2;
        for (std::size_t i = 0; i < wants.size(); ++i) {
            Diff d = compare(wants[i], got);
            if (d.off == 0) {
                XDestroyImage(got);
                std::printf("matches %s at %dx%d (largest channel difference %d)\n", argv[2 + i], w, h, d.worst);
                return 0;
            }
            if (i == 0 || d.off < last.off) last = d;
        }
        XDestroyImage(got);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (ms.count() >= timeout_ms) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("differs at %dx%d: %ld pixels off, worst %d at (%d,%d): want %06x, got %06x\n",
                w,
                h,
                last.off,
                last.worst,
                last.at_x,
                last.at_y,
                last.want,
                last.got);
    return 1;
}
