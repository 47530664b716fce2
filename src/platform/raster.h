// Pixel drawing over an 8-bit indexed framebuffer: every shape the program
// draws, clipped to the canvas. Colours are already mapped to the mode.
#pragma once

#include <cstdint>
#include <vector>

namespace raster {

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height) { resize(width, height); }
    void resize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint8_t* data() const { return pixels_.data(); }

    void clear(std::uint8_t color);
    std::uint8_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Clipped: points off the canvas are ignored.
    void put(int x, int y, std::uint8_t color) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::size_t>(y) * width_ + x] = color;
    }
    void hspan(int x1, int x2, int y, std::uint8_t color);

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

inline constexpr std::uint16_t kSolidPattern = 0xFFFF;
inline constexpr std::uint16_t kDashedPattern = 0xF8F8;

// A line from (x1,y1) to (x2,y2), both ends included. The 16-bit pattern
// repeats along the major axis, high bit first; thickness 3 adds the
// neighbours across the major axis.
void line(Canvas& canvas, int x1, int y1, int x2, int y2, std::uint8_t color, std::uint16_t pattern, int thickness);

// Semi-axes beyond this are not drawn: the midpoint terms must fit in 64 bits.
inline constexpr int kMaxEllipseRadius = 1 << 14;

// Outline of an axis-aligned ellipse with semi-axes rx and ry.
void ellipse(Canvas& canvas, int xc, int yc, int rx, int ry, std::uint8_t color, int thickness);

// The ellipse filled in fill and then outlined in outline.
void fill_ellipse(Canvas& canvas, int xc, int yc, int rx, int ry, std::uint8_t fill, std::uint8_t outline,
                  int thickness);

// Rectangle, corners included in any order.
void bar(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t fill);

}  // namespace raster
