// The picture a monitor shows for a screen, as RGB pixels at the mode's own
// size: graphics through the palette, text as a VGA draws it (9x16 cells).
#pragma once

#include <cstdint>
#include <vector>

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

}  // namespace hosts
