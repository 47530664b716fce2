#include <png.h>

#include <cstdio>
#include <stdexcept>

#include "hosts/headless/headless.h"
#include "hosts/common/render.h"

namespace headless {

namespace {
// Plain C below the setjmp: nothing here owns memory.
bool write_rows(std::FILE* file, int width, int height, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png,
                 info,
                 width,
                 height,
                 8,
                 PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

void write_png(const Snapshot& snapshot, const std::string& path) {
    host::Screen screen;
    screen.graphics = snapshot.graphics;
    screen.width = snapshot.width;
    screen.height = snapshot.height;
    screen.pixels = snapshot.pixels.data();
    screen.palette = snapshot.palette;
    screen.columns = snapshot.columns;
    screen.rows = snapshot.rows;
    screen.cells = snapshot.cells.data();
    screen.cursor_column = snapshot.cursor_column;
    screen.cursor_row = snapshot.cursor_row;
    hosts::Image image = hosts::render_screen(screen, false);

    // Every row is ready before libpng runs: its errors jump past C++ frames.
    std::vector<png_byte> rgb(static_cast<std::size_t>(image.width) * image.height * 3);
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        rgb[i * 3] = static_cast<png_byte>(image.pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<png_byte>(image.pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<png_byte>(image.pixels[i]);
    }
    for (int y = 0; y < image.height; ++y) rows[y] = rgb.data() + static_cast<std::size_t>(y) * image.width * 3;

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    bool ok = write_rows(file, image.width, image.height, rows.data());
    ok = std::fclose(file) == 0 && ok;
    if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace headless
