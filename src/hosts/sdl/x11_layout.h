// The keyboard layout on an X display, as hosts/common/keymap.h judges it:
// what the letter keys type in an XKB group.
#pragma once

#include <string>

// Xlib's display, without Xlib's macros.
struct _XDisplay;

namespace sdlhost {

// What a keysym stands for, enough to tell its script: the character where
// there is one, else a letter of the same script; 0 for none.
char32_t letter_of_keysym(unsigned long keysym);

// What the keys A to Z (by their place on a US keyboard) type unshifted in
// this XKB group, from the client's copy of the key map. The main block's X
// key codes are the PC's scan codes plus 8.
std::u32string x11_letters(_XDisplay* display, int group);
// The same for the group in use, asked of the server. SDL 2.26 reads its
// key map again when the map changes but not when the group does (a us,ru
// switch), so under SDL the group is asked for at each key.
std::u32string x11_letters_now(_XDisplay* display);

}  // namespace sdlhost
