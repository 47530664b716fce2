// The window's pixels on X11, through shared memory and XRender, on any
// Xlib connection: SDL's own or one of the program's.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>

#include "hosts/sdl/pixel_sink.h"

namespace sdlhost {

// The window's size in pixels as it is now.
using WindowSize = std::function<void(int& w, int& h)>;

// X11 through shared memory (a plain image where the server is not on this
// machine); null where the window's visual will not do. Names the way
// taken in path: "x11-shm" or "x11".
std::unique_ptr<PixelSink> make_x11_sink(::Display* display, unsigned long window, WindowSize size, const char*& path);

// Whether a window manager runs on this display: it names its own check
// window on the root (check: the atom _NET_SUPPORTING_WM_CHECK, None when
// the server has never heard of it), and that window names itself.
bool window_manager_running(::Display* display, Atom check);

}  // namespace sdlhost
