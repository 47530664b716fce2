// Where a mode's picture goes on the screen: the biggest 4:3 rectangle that
// fits, centred, black around it; and by how many whole pixels to blow it up
// before the last, smooth, step down to that size. The window and the page
// both place their picture by it.
#pragma once

namespace hosts {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct Layout {
    Rect dest;                     // the 4:3 picture in screen pixels
    int scale_x = 1, scale_y = 1;  // whole-pixel enlargement, at least the picture's size
};

// Every mode filled a CRT's 4:3 face, whatever its pixel count: 320x200 has
// pixels 5:6, 640x350 35:48, 720x400 20:27, 640x480 square.
inline Layout plan_layout(int src_w, int src_h, int out_w, int out_h) {
    Layout l;
    if (src_w <= 0 || src_h <= 0 || out_w <= 0 || out_h <= 0) return l;
    int w = out_w, h = out_w * 3 / 4;
    if (h > out_h) {
        h = out_h;
        w = out_h * 4 / 3;
    }
    l.dest = {(out_w - w) / 2, (out_h - h) / 2, w, h};
    // Rounding up leaves a shrink of less than 2:1, which smoothing does with
    // each window pixel drawn from at most two big pixels: soft only where
    // two source pixels meet, sharper than stretching a smaller copy up.
    l.scale_x = (w + src_w - 1) / src_w;
    l.scale_y = (h + src_h - 1) / src_h;
    return l;
}

}  // namespace hosts
