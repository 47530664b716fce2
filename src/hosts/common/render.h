// The picture a monitor shows for a screen, as RGB pixels at the mode's own
// size: graphics through the palette, text as a VGA draws it (9x16 cells).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "hosts/common/layout.h"
#include "platform/host.h"

namespace hosts {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row after row
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline constexpr int kCellWidth = 9, kCellHeight = 16;
// The underline cursor covers these scan lines of its cell.
inline constexpr int kCursorFirstRow = 14, kCursorLastRow = 15;

// cursor_on: the blink phase in which the text cursor is lit.
Image render_screen(const host::Screen& screen, bool cursor_on);

// The cursor's lit lines on a text screen, in its picture's pixels: all a
// blink changes. Empty when the cursor is off the screen.
Rect cursor_rect(const host::Screen& screen);

// A palette entry as a 0x00RRGGBB pixel.
constexpr std::uint32_t rgb(const host::Rgb& c) {
    return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

// The pixel each colour number of a graphics screen shows as.
std::array<std::uint32_t, 16> palette_pixels(const host::Screen& screen);

}  // namespace hosts
