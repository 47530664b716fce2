// SDL key presses and typed text turned into what a PC BIOS would have put
// in its type-ahead buffer. Pure functions, so a table can test them.
#pragma once

#include <SDL_keyboard.h>

#include <optional>
#include <string_view>
#include <vector>

#include "hosts/common/keymap.h"
#include "platform/host.h"

namespace sdlhost {

// What to do with text SDL delivers later for this press, unpaired (an input
// method may send it after the key event).
enum class LateText { Keep, Use, Drop };

struct KeyResult {
    std::vector<host::Keystroke> keys;
    LateText late_text = LateText::Keep;
    hosts::KeyPress press;  // with LateText::Use: the key its text belongs to
};

// One SDL_KEYDOWN, said in the terms of hosts/common/keymap.h. text is what
// the SDL_TEXTINPUT right after it typed, or nullopt when none followed: a
// key that types text gives its keystroke from the text, so it is counted
// once; Ctrl and Alt combinations and the keys that type nothing come from
// the key itself. non_latin_layout: the layout in use when the key was
// pressed types another script's letters (hosts/common/keymap.h).
KeyResult keystrokes_for_key(const SDL_Keysym& key, std::optional<std::string_view> text, bool non_latin_layout);

// The text that came late for a key whose KeyResult said LateText::Use.
std::vector<host::Keystroke> keystrokes_for_late_text(const hosts::KeyPress& press, std::string_view utf8);

// Text typed with no key event of its own (an input method's commit).
using hosts::keystrokes_for_text;

}  // namespace sdlhost
