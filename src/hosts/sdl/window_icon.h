// What a desktop knows the window by, whatever opens it: the names that
// match the .desktop file, and the balloon icon's pixels.
#pragma once

#include <vector>

namespace sdlhost {

// The menu entry is tizzymop.desktop: Wayland matches the app id to its
// name, X11 desktops match the class to its StartupWMClass.
inline constexpr const char* kWindowInstance = "tizzymop";
inline constexpr const char* kWindowClass = "Tizzymop";

struct IconPixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;  // row after row, 4 bytes a pixel
};

// data/tizzymop.svg rendered at 64 px when the program is built (no file
// read at run time); empty if it cannot be read.
IconPixels window_icon();

}  // namespace sdlhost
