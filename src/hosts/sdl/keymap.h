// SDL key presses and typed text turned into what a PC BIOS would have put
// in its type-ahead buffer. Pure functions, so a table can test them.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>
#include <vector>

#include "hosts/common/cp437.h"
#include "platform/host.h"

namespace sdlhost {

// What to do with text SDL delivers later for this press, unpaired (an input
// method may send it after the key event).
enum class LateText { Keep, Use, Drop };

struct KeyResult {
    std::vector<host::Keystroke> keys;
    LateText late_text = LateText::Keep;
};

// One SDL_KEYDOWN. text is what the SDL_TEXTINPUT right after it typed, or
// nullopt when none followed: a key that types text gives its keystroke from
// the text, so it is counted once; Ctrl and Alt combinations and the keys
// that type nothing come from the key itself.
KeyResult keystrokes_for_key(const SDL_Keysym& key, std::optional<std::string_view> text);

// Text typed with no key event of its own (an input method's commit).
std::vector<host::Keystroke> keystrokes_for_text(std::string_view utf8);

// The code page 437 byte that shows this character, if there is one.
using hosts::cp437_of;

}  // namespace sdlhost
