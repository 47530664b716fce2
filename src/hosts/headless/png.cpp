#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "hosts/headless/headless.h"
#include "platform/render.h"

namespace headless {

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
    platform::Image image = platform::render_screen(screen, false);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            row[x * 3] = static_cast<png_byte>(p >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

}  // namespace headless
