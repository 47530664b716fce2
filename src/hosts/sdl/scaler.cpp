/*
 * Scales rectangles of a source picture into window pixels through taps worked out beforehand. A
 * plan fixes the layout and one tap for each window column and row of the picture; scale then
 * takes the one or two source rows a window row needs, already scaled across by line, and mixes
 * them downwards. window_rect reads the same taps the other way, from changed source pixels to
 * window pixels.
 */
#include "hosts/sdl/scaler.h"

#include <algorithm>
#include <cstring>

namespace sdlhost {

namespace {

// a and b mixed, w 256ths of b, each channel rounded.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, unsigned w) {
    const unsigned v = 256 - w;
    // Red and blue share one word: a channel times at most 256 fits 16 bits, so neither runs into
    // the other. The 80 hex added to each channel rounds the shift, and the top byte comes out 0.
    std::uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8) & 0xFF00FFu;
    std::uint32_t g = (((a & 0xFF00u) * v + (b & 0xFF00u) * w + 0x8000u) >> 8) & 0xFF00u;
    return rb | g;
}

}  // namespace

std::vector<Scaler::Tap> plan_taps(int src, int scale, int n) {
    std::vector<Scaler::Tap> taps(n > 0 ? static_cast<std::size_t>(n) : 0);
    if (src <= 0 || scale <= 0) return taps;
    const std::int64_t big = static_cast<std::int64_t>(src) * scale;
    const std::int64_t den = 2LL * n;
    for (int i = 0; i < n; ++i) {
        // The window pixel's centre in enlarged pixels, less half a pixel:
        // ((2i + 1) * big - n) / 2n.
        std::int64_t num = (2LL * i + 1) * big - n;
        std::int64_t i0 = 0, w = 0;
        if (num > 0) {
            i0 = num / den;
            // With 320 pixels enlarged 4 times and shrunk to 1000, window pixel 3 has num 7960 and
            // den 2000: i0 is 3 and w is 251, and enlarged pixels 3 and 4 come from source pixels
            // 0 and 1.
            w = ((num % den) * 512 + den) / (2 * den);
            // Rounding can reach a full 256, which is the next pixel with weight 0.
            if (w == 256) ++i0, w = 0;
        }
        i0 = std::min(i0, big - 1);
        std::int64_t i1 = std::min(i0 + 1, big - 1);
        Scaler::Tap& t = taps[static_cast<std::size_t>(i)];
        t.s0 = static_cast<int>(i0 / scale);
        t.s1 = static_cast<int>(i1 / scale);
        // Two enlarged pixels of one source pixel have one colour and need no mixing. Without
        // weight s1 falls back to s0, or window_rect would count a pixel that is not drawn.
        t.w = t.s0 == t.s1 ? 0 : static_cast<unsigned>(w);
        if (t.w == 0) t.s1 = t.s0;
    }
    return taps;
}

void Scaler::plan(int src_w, int src_h, int out_w, int out_h) {
    src_w_ = src_w;
    src_h_ = src_h;
    plan_taps_for(hosts::plan_layout(src_w, src_h, out_w, out_h), out_w, out_h);
}

void Scaler::plan_part(int src_w, int src_h, const Layout& full, bool leave_x, bool leave_y) {
    src_w_ = src_w;
    src_h_ = src_h;
    Layout part;
    // An axis left alone has scale 1 and as many window pixels as source pixels, so each tap reads
    // its own pixel with weight 0.
    part.dest = {0, 0, leave_x ? src_w : full.dest.w, leave_y ? src_h : full.dest.h};
    part.scale_x = leave_x ? 1 : full.scale_x;
    part.scale_y = leave_y ? 1 : full.scale_y;
    plan_taps_for(part, part.dest.w, part.dest.h);
}

void Scaler::plan_taps_for(const Layout& layout, int out_w, int out_h) {
    layout_ = layout;
    out_w_ = out_w;
    out_h_ = out_h;
    xs_ = plan_taps(src_w_, layout_.scale_x, layout_.dest.w);
    ys_ = plan_taps(src_h_, layout_.scale_y, layout_.dest.h);
    for (auto& l : lines_) l.assign(static_cast<std::size_t>(layout_.dest.w), 0);
    coloured_.assign(static_cast<std::size_t>(std::max(src_w_, 0)), 0);
    line_row_[0] = line_row_[1] = -1;
}

namespace {

// The first and one past the last tap drawn from source pixels [a, b).
std::pair<int, int> touched(const std::vector<Scaler::Tap>& taps, int a, int b) {
    // s0 and s1 never fall along an axis, so a scan from each end is enough; equal ends mean
    // nothing is touched.
    int n = static_cast<int>(taps.size());
    int first = 0;
    while (first < n && taps[static_cast<std::size_t>(first)].s1 < a) ++first;
    int last = n;
    while (last > first && taps[static_cast<std::size_t>(last - 1)].s0 >= b) --last;
    return {first, last};
}

}  // namespace

Rect Scaler::window_rect(const Rect& changed) const {
    int x0 = std::max(changed.x, 0), y0 = std::max(changed.y, 0);
    int x1 = std::min(changed.x + changed.w, src_w_), y1 = std::min(changed.y + changed.h, src_h_);
    if (x0 >= x1 || y0 >= y1) return {};
    auto [cx0, cx1] = touched(xs_, x0, x1);
    auto [cy0, cy1] = touched(ys_, y0, y1);
    if (cx0 >= cx1 || cy0 >= cy1) return {};
    return {layout_.dest.x + cx0, layout_.dest.y + cy0, cx1 - cx0, cy1 - cy0};
}

const std::uint32_t* Scaler::line(const Source& src, int row, const Rect& out) {
    for (int k = 0; k < 2; ++k) {
        if (line_row_[k] == row) {
            next_line_ = k ^ 1;  // the other one is the older
            return lines_[k].data();
        }
    }
    int k = next_line_;
    // The next new row goes to the other buffer, so the row scale holds as a survives the call for
    // b.
    next_line_ ^= 1;
    line_row_[k] = row;
    std::uint32_t* dst = lines_[k].data();
    const std::size_t at = static_cast<std::size_t>(row) * src_w_;
    const Tap* tap = xs_.data() + (out.x - layout_.dest.x);
    const std::uint32_t* in = src.rgb ? src.rgb + at : coloured_.data();
    if (!src.rgb) {
        // only the source pixels these taps read
        for (int x = tap[0].s0; x <= tap[out.w - 1].s1; ++x) coloured_[x] = src.palette[src.numbers[at + x] & 0x0F];
    }
    for (int i = 0; i < out.w; ++i) {
        const Tap& t = tap[i];
        dst[i] = t.w ? mix(in[t.s0], in[t.s1], t.w) : in[t.s0];
    }
    return dst;
}

void Scaler::scale(const Source& src, const Rect& out, std::uint32_t* dst, int dst_pitch) {
    const Rect& d = layout_.dest;
    if (!src || out.w <= 0 || out.h <= 0 || out.x < d.x || out.y < d.y || out.x + out.w > d.x + d.w ||
        out.y + out.h > d.y + d.h)
        return;
    // Buffered rows hold one rectangle's columns from one source, so they are reused within this
    // call only.
    line_row_[0] = line_row_[1] = -1;
    const std::size_t bytes = static_cast<std::size_t>(out.w) * sizeof(std::uint32_t);
    for (int y = 0; y < out.h; ++y) {
        const Tap& t = ys_[static_cast<std::size_t>(out.y - d.y + y)];
        std::uint32_t* row = dst + static_cast<std::size_t>(y) * dst_pitch;
        const std::uint32_t* a = line(src, t.s0, out);
        if (t.w == 0) {
            std::memcpy(row, a, bytes);
            continue;
        }
        const std::uint32_t* b = line(src, t.s1, out);
        for (int i = 0; i < out.w; ++i) row[i] = mix(a[i], b[i], t.w);
    }
}

}  // namespace sdlhost
