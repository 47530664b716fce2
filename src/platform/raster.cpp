#include "platform/raster.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace raster {

void Canvas::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

void Canvas::clear(std::uint8_t color) {
    std::fill(pixels_.begin(), pixels_.end(), color);
}

void Canvas::hspan(int x1, int x2, int y, std::uint8_t color) {
    if (y < 0 || y >= height_) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, 0);
    x2 = std::min(x2, width_ - 1);
    if (x1 > x2) return;
    auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::fill(row + x1, row + x2 + 1, color);
}

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

// Shapes are computed in 64 bits so centres near the int limits plus a radius
// cannot wrap; only what survives clipping is narrowed back to int.
void put64(Canvas& canvas, i64 x, i64 y, std::uint8_t color) {
    if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height()) return;
    canvas.put(static_cast<int>(x), static_cast<int>(y), color);
}

void span64(Canvas& canvas, i64 x1, i64 x2, i64 y, std::uint8_t color) {
    if (y < 0 || y >= canvas.height()) return;
    if (x1 > x2) std::swap(x1, x2);
    if (x2 < 0 || x1 >= canvas.width()) return;
    x1 = std::max<i64>(x1, 0);
    x2 = std::min<i64>(x2, canvas.width() - 1);
    canvas.hspan(static_cast<int>(x1), static_cast<int>(x2), static_cast<int>(y), color);
}

i64 sign(i64 v) {
    return (v > 0) - (v < 0);
}

bool pattern_bit(std::uint16_t pattern, i64 step) {
    return ((pattern >> (15 - (step & 15))) & 1) != 0;
}

// Walks one quadrant of the outline with the midpoint method, from the top
// (0, ry) down to the side (rx, 0), and reports each row's run of pixels as
// run(dy, x_from, x_to). Every row 0..ry is reported exactly once, so the
// same walk gives both the outline and the fill extents.
//
// Each step moves right, down or diagonally, deciding at two midpoints, so
// one loop covers the flat and the steep part alike; switching halves on the
// slope left a pixel out of place where a flat ellipse turns.
template <class RunFn>
void walk_quadrant(i64 rx, i64 ry, RunFn&& run) {
    const i64 rx2 = rx * rx;
    const i64 ry2 = ry * ry;
    const i64 limit = 4 * rx2 * ry2;
    // The ellipse equation at (x2/2, y2/2), scaled by 4: negative inside.
    auto f = [&](i64 x2, i64 y2) { return ry2 * x2 * x2 + rx2 * y2 * y2 - limit; };
    i64 x = 0;
    i64 y = ry;
    i64 run_from = 0;
    while (y > 0) {
        if (f(2 * x + 2, 2 * y - 1) < 0) {  // curve still above (x+1, y-1/2): stay on this row
            ++x;
            continue;
        }
        run(y, run_from, x);
        if (f(2 * x + 1, 2 * y - 2) < 0) ++x;  // curve beyond (x+1/2, y-1): step out as well
        --y;
        run_from = x;
    }
    run(0, run_from, rx);
}

bool radii_drawable(i64 rx, i64 ry) {
    return rx >= 0 && ry >= 0 && rx <= kMaxEllipseRadius && ry <= kMaxEllipseRadius;
}

bool box_misses_canvas(const Canvas& canvas, i64 xc, i64 yc, i64 rx, i64 ry) {
    return xc + rx < 0 || xc - rx >= canvas.width() || yc + ry < 0 || yc - ry >= canvas.height();
}

void single_outline(Canvas& canvas, i64 xc, i64 yc, i64 rx, i64 ry, std::uint8_t color) {
    if (!radii_drawable(rx, ry) || box_misses_canvas(canvas, xc, yc, rx, ry)) return;
    walk_quadrant(rx, ry, [&](i64 dy, i64 x_from, i64 x_to) {
        span64(canvas, xc + x_from, xc + x_to, yc - dy, color);
        span64(canvas, xc - x_to, xc - x_from, yc - dy, color);
        if (dy == 0) return;
        span64(canvas, xc + x_from, xc + x_to, yc + dy, color);
        span64(canvas, xc - x_to, xc - x_from, yc + dy, color);
    });
}

}  // namespace

void line(Canvas& canvas, int x1, int y1, int x2, int y2, std::uint8_t color, std::uint16_t pattern, int thickness) {
    const i64 dx = i64{x2} - x1;
    const i64 dy = i64{y2} - y1;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const bool thick = thickness == 3;

    // Work in (major, minor) coordinates and map back when plotting.
    const i64 major0 = x_major ? x1 : y1;
    const i64 minor0 = x_major ? y1 : x1;
    const i64 major_dir = sign(x_major ? dx : dy);
    const i64 minor_dir = sign(x_major ? dy : dx);
    const u64 major_len = static_cast<u64>(std::abs(x_major ? dx : dy));
    const u64 minor_len = static_cast<u64>(std::abs(x_major ? dy : dx));
    const i64 major_size = x_major ? canvas.width() : canvas.height();

    auto plot = [&](i64 major, i64 minor) {
        if (x_major)
            put64(canvas, major, minor, color);
        else
            put64(canvas, minor, major, color);
    };

    // Only the steps whose major coordinate is on the canvas matter; jumping
    // straight to them keeps a line with far-off ends as cheap as a short one.
    i64 first = 0;
    i64 last = static_cast<i64>(major_len);
    if (major_dir >= 0) {
        first = std::max(first, -major0);
        last = std::min(last, major_size - 1 - major0);
    } else {
        first = std::max(first, major0 - (major_size - 1));
        last = std::min(last, major0);
    }
    if (first > last) return;
    if (major_len == 0) {
        if (pattern_bit(pattern, 0)) {
            plot(major0, minor0);
            if (thick) {
                plot(major0, minor0 - 1);
                plot(major0, minor0 + 1);
            }
        }
        return;
    }

    // Bresenham in closed form: the minor offset at step i is
    // i * minor_len / major_len rounded to nearest, halves toward the start.
    // q and r are that quotient and remainder, stepped incrementally.
    const u64 start_product = static_cast<u64>(first) * minor_len;  // < 2^64: both factors < 2^32
    u64 q = start_product / major_len;
    u64 r = start_product % major_len;
    for (i64 i = first; i <= last; ++i) {
        if (pattern_bit(pattern, i)) {
            const i64 minor = minor0 + minor_dir * static_cast<i64>(q + (2 * r > major_len ? 1 : 0));
            const i64 major = major0 + major_dir * i;
            plot(major, minor);
            if (thick) {
                plot(major, minor - 1);
                plot(major, minor + 1);
            }
        }
        r += minor_len;
        if (r >= major_len) {
            r -= major_len;
            ++q;
        }
    }
}

void ellipse(Canvas& canvas, int xc, int yc, int rx, int ry, std::uint8_t color, int thickness) {
    if (thickness == 3) {
        for (int grow = -1; grow <= 1; ++grow) single_outline(canvas, xc, yc, i64{rx} + grow, i64{ry} + grow, color);
    } else {
        single_outline(canvas, xc, yc, rx, ry, color);
    }
}

void fill_ellipse(Canvas& canvas, int xc, int yc, int rx, int ry, std::uint8_t fill, std::uint8_t outline,
                  int thickness) {
    // A flat ellipse has no inside; the outline alone is the segment.
    if (rx > 0 && ry > 0 && radii_drawable(rx, ry) && !box_misses_canvas(canvas, xc, yc, rx, ry)) {
        // Fill out to each row's outermost outline pixel so that nothing is
        // left between fill and outline; the outline then paints over the rim.
        walk_quadrant(rx, ry, [&](i64 dy, i64, i64 x_to) {
            span64(canvas, i64{xc} - x_to, i64{xc} + x_to, i64{yc} - dy, fill);
            if (dy != 0) span64(canvas, i64{xc} - x_to, i64{xc} + x_to, i64{yc} + dy, fill);
        });
    }
    ellipse(canvas, xc, yc, rx, ry, outline, thickness);
}

void bar(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t fill) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int y_from = std::max(top, 0);
    const int y_to = std::min(bottom, canvas.height() - 1);
    for (int y = y_from; y <= y_to; ++y) canvas.hspan(left, right, y, fill);
}

}  // namespace raster
