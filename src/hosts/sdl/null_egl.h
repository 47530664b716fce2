// SDL 2.26 makes every Wayland window an EGL one, and EGL brings Mesa's
// software rasteriser (a hundred megabytes) with it. The toy never draws
// with GL: it gives SDL an EGL of its own that only answers SDL's questions.
#pragma once

namespace sdlhost {

// Before SDL starts its video: SDL is to find EGL in this program. Leaves
// an EGL the user named alone.
void use_null_egl();

}  // namespace sdlhost
