/*
 * Turns a host::Screen into an Image of RGB pixels. render_screen() picks the path: graphics
 * pixels go through a table built from the screen's palette, while text cells are drawn from the
 * font with fixed colours. cursor_rect() uses the same cell measures as the text path, so the two
 * must change together.
 */
#include "hosts/common/render.h"

namespace hosts {

namespace {

#include "hosts/common/font_cp437.inc"

// Text attributes show the VGA's default colours.
constexpr auto kTextColors = [] {
    std::array<std::uint32_t, 16> colors{};
    for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = rgb(host::kEgaColors[i]);
    return colors;
}();

Image render_graphics(const host::Screen& s) {
    Image image{s.width, s.height, {}};
    image.pixels.resize(static_cast<std::size_t>(s.width) * s.height);
    // With no pixel data the picture keeps its full size and stays zero, which is black.
    if (!s.pixels) return image;
    const auto lut = palette_pixels(s);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = lut[s.pixels[i] & 0x0F];
    return image;
}

Image render_text(const host::Screen& s, bool cursor_on) {
    Image image{s.columns * kCellWidth, s.rows * kCellHeight, {}};
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, kTextColors[0]);
    if (!s.cells) return image;
    for (int row = 0; row < s.rows; ++row) {
        for (int column = 0; column < s.columns; ++column) {
            std::uint16_t cell = s.cells[static_cast<std::size_t>(row) * s.columns + column];
            auto ch = static_cast<unsigned char>(cell & 0xFF);
            // The high byte holds the colours: cell 0x1F41 is character 0x41 with foreground 15 on
            // background 1.
            int attr = cell >> 8;
            std::uint32_t fg = kTextColors[attr & 0x0F];
            std::uint32_t bg = kTextColors[(attr >> 4) & 0x07];  // bit 7 is blink, not bright
            bool has_cursor = cursor_on && row == s.cursor_row && column == s.cursor_column;
            // The line-drawing block repeats its 8th dot so boxes join up.
            bool extend = ch >= 0xC0 && ch <= 0xDF;
            for (int y = 0; y < kCellHeight; ++y) {
                unsigned bits = kFontCp437[ch * kCellHeight + y];
                if (has_cursor && y >= kCursorFirstRow && y <= kCursorLastRow) bits = 0xFF;
                // Makes room for the ninth dot: font byte 0x81 becomes 0x102, bit 8 being the
                // leftmost dot and bit 0 the ninth, blank unless the next line copies its
                // neighbour.
                bits <<= 1;
                if (extend && (bits & 2)) bits |= 1;
                std::uint32_t* out =
                    &image.pixels[static_cast<std::size_t>(row * kCellHeight + y) * image.width + column * kCellWidth];
                for (int x = 0; x < kCellWidth; ++x) out[x] = (bits >> (8 - x) & 1) ? fg : bg;
            }
        }
    }
    return image;
}

}  // namespace

std::array<std::uint32_t, 16> palette_pixels(const host::Screen& s) {
    std::array<std::uint32_t, 16> lut{};
    for (std::size_t i = 0; i < lut.size(); ++i) lut[i] = rgb(s.palette[i]);
    return lut;
}

Rect cursor_rect(const host::Screen& s) {
    // The bounds are checked first, so a cursor parked outside the grid gives an empty rectangle.
    // Row 24, column 79 gives x 711, y 398, 9 wide and 2 high.
    if (s.graphics || s.cursor_row < 0 || s.cursor_row >= s.rows || s.cursor_column < 0 || s.cursor_column >= s.columns)
        return {};
    return {s.cursor_column * kCellWidth,
            s.cursor_row * kCellHeight + kCursorFirstRow,
            kCellWidth,
            kCursorLastRow - kCursorFirstRow + 1};
}

Image render_screen(const host::Screen& screen, bool cursor_on) {
    return screen.graphics ? render_graphics(screen) : render_text(screen, cursor_on);
}

}  // namespace hosts
