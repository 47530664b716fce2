#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "hosts/common/render.h"
#include "hosts/headless/headless.h"

namespace headless {

namespace {

// Where libpng's writes go, and the first reason one failed.
struct Sink {
    std::FILE* file;
    int error;
};

void write_data(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, sink->file) != length) {
        sink->error = errno;
        png_error(png, "write failed");
    }
}

void flush_data(png_structp) {}

// Our own message says what failed; libpng's would only repeat it.
void quiet_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void quiet_warning(png_structp, png_const_charp) {}

// Plain C below the setjmp: nothing here owns memory.
bool write_rows(Sink* sink, int width, int height, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, write_data, flush_data);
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

[[noreturn]] void cannot_write(const std::string& path, int error) {
    throw std::runtime_error("cannot write " + path + (error ? std::string(": ") + std::strerror(error) : ""));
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

    // A picture is written beside its place and renamed into it when whole,
    // so a full disk leaves the old file or none, never half a picture. A
    // link is followed, so that it stays a link; a device or a pipe
    // (/dev/stdout) is written straight into, as there is nothing to replace.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) target = real, std::free(real);
    }
    bool in_place = ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    std::string temp;
    int fd = -1;
    if (in_place) {
        std::string why;
        fd = open_to_write(target, O_WRONLY | O_TRUNC, why);
        if (fd < 0) throw std::runtime_error("cannot write " + path + why);
    }
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) cannot_write(path, errno);
    }
    auto discard = [&] {
        if (!temp.empty()) ::unlink(temp.c_str());
    };
    Sink sink{::fdopen(fd, "wb"), 0};
    if (!sink.file) {
        int error = errno;
        ::close(fd);
        discard();
        cannot_write(path, error);
    }
    bool ok = write_rows(&sink, image.width, image.height, rows.data());
    if (ok && std::fflush(sink.file) != 0) ok = false, sink.error = errno;
    if (std::fclose(sink.file) != 0 && ok) ok = false, sink.error = errno;
    if (ok && !temp.empty() && std::rename(temp.c_str(), target.c_str()) != 0) ok = false, sink.error = errno;
    if (!ok) {
        discard();
        cannot_write(path, sink.error);
    }
}

}  // namespace headless
