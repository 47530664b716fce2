// A browser's key press said in the terms of hosts/common/keymap.h, which
// decides what a PC BIOS would have put in its type-ahead buffer, as for
// every other host. Pure, so the page and a test agree on it.
#pragma once

#include <string_view>
#include <vector>

#include "hosts/common/keymap.h"
#include "platform/host.h"

namespace webhost {

// What the page reads off a KeyboardEvent besides code and key.
enum KeyState {
    kStateShift = 1,
    kStateCtrl = 2,
    kStateAlt = 4,
    kStateAltGraph = 8,
    kStateCapsLock = 16,
};

// One keydown. code is KeyboardEvent.code, the key's position ("KeyA",
// "Numpad7", "ArrowUp"); key is KeyboardEvent.key, what the layout types
// there ("a", "é", "Home"). Named keys, the keypad and Alt combinations go
// by position, as a DOS keyboard driver did; characters by the layout. The
// layout as known so far learns from the key.
std::vector<host::Keystroke> keystrokes_for_key(std::string_view code, std::string_view key, int state,
                                                hosts::LayoutGuess& layout);

}  // namespace webhost
