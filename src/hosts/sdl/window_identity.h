// What a desktop knows the window by: its class or app id, and its icon.
#pragma once

#include <SDL.h>

namespace sdlhost {

// Before SDL_Init: the class and app id a desktop groups our window under
// (WM_CLASS "tizzymop"/"Tizzymop" on X11, the app id on Wayland), matching
// the .desktop file.
void set_identity_hints();

// After the window is made: the balloon icon (pixels built into the program,
// no file read at run time).
void set_window_icon(SDL_Window* window);

}  // namespace sdlhost
