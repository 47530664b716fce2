// GNOME's compositor lets an X client under Xwayland hold the keyboard only
// when the client says it may, with a message to the root window; without
// it the grab is ignored and Super, Alt+Tab and Alt+F4 go to the shell.
#pragma once

namespace sdlhost {

// Whether this X display (an Xlib Display*) is Xwayland. Asked once.
bool is_xwayland(void* display);
// Says that our window may grab the keyboard: before every grab.
void allow_keyboard_grab(void* display, unsigned long window);

}  // namespace sdlhost
