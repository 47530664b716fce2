/*
 * Decodes the PNG bytes compiled into the program to RGBA with libpng's simplified API, handing
 * back empty pixels when either step fails.
 */
#include "hosts/sdl/window_icon.h"

#include <png.h>

namespace sdlhost {

namespace {

constexpr unsigned char kIconPng[] = {
#include "window_icon_png.inc"
};

}  // namespace

IconPixels window_icon() {
    IconPixels icon;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, kIconPng, sizeof kIconPng)) return icon;
    image.format = PNG_FORMAT_RGBA;
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    // Width and height are set only after this succeeds, so a failure never yields a half-filled
    // icon.
    if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    icon.width = static_cast<int>(image.width), icon.height = static_cast<int>(image.height);
    return icon;
}

}  // namespace sdlhost
