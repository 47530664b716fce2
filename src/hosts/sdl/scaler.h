// A mode's picture scaled into window pixels by the layout rule, a
// rectangle at a time: whole-pixel enlargement, then a smooth shrink of less
// than 2:1 (each window pixel drawn from at most two enlarged pixels a side,
// sampled at its centre). Nothing window-sized is held: a changed balloon
// costs its own few hundred pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/common/layout.h"

namespace sdlhost {

using hosts::Layout;
using hosts::Rect;

// A mode's picture as the scaler reads it: 0x00RRGGBB pixels, or colour
// numbers (the low four bits) through a palette, so the graphics screen
// needs no coloured copy of its own.
struct Source {
    const std::uint32_t* rgb = nullptr;
    const std::uint8_t* numbers = nullptr;
    const std::uint32_t* palette = nullptr;  // 16 colours

    Source() = default;
    Source(const std::uint32_t* pixels) : rgb(pixels) {}
    Source(const std::uint8_t* colour_numbers, const std::uint32_t* colours)
        : numbers(colour_numbers), palette(colours) {}
    explicit operator bool() const { return rgb || (numbers && palette); }
};

class Scaler {
public:
    // One window pixel along an axis: the two source pixels it is drawn
    // from and the weight of the second, in 256ths.
    struct Tap {
        int s0 = 0, s1 = 0;
        unsigned w = 0;
    };

    void plan(int src_w, int src_h, int out_w, int out_h);
    // The part of full's scaling not left to someone else: an axis left
    // keeps the picture's own pixels (its whole-pixel enlargement is done
    // elsewhere), the other is scaled as full does; out is that picture,
    // at 0,0.
    void plan_part(int src_w, int src_h, const Layout& full, bool leave_x, bool leave_y);
    const Layout& layout() const { return layout_; }
    int src_w() const { return src_w_; }
    int src_h() const { return src_h_; }
    int out_w() const { return out_w_; }
    int out_h() const { return out_h_; }
    const std::vector<Tap>& x_taps() const { return xs_; }
    const std::vector<Tap>& y_taps() const { return ys_; }

    // The window pixels a change of these source pixels shows in; empty
    // when it shows nowhere.
    Rect window_rect(const Rect& changed) const;

    // Writes the window rectangle out (inside the picture) from src
    // (rows of src_w pixels) to dst, whose first pixel is out's top left,
    // dst_pitch pixels a row.
    void scale(const Source& src, const Rect& out, std::uint32_t* dst, int dst_pitch);

private:
    void plan_taps_for(const Layout& layout, int out_w, int out_h);
    const std::uint32_t* line(const Source& src, int row, const Rect& out);

    Layout layout_;
    int src_w_ = 0, src_h_ = 0, out_w_ = 0, out_h_ = 0;
    std::vector<Tap> xs_, ys_;  // per window column and row inside the picture
    // the last two source rows scaled across, for the rows that share them
    std::vector<std::uint32_t> lines_[2];
    int line_row_[2] = {-1, -1};
    int next_line_ = 0;
    std::vector<std::uint32_t> coloured_;  // one source row through the palette
};

// The taps of one axis: n window pixels drawn from src pixels enlarged
// scale times.
std::vector<Scaler::Tap> plan_taps(int src, int scale, int n);

}  // namespace sdlhost
