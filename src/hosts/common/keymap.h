// Which BIOS words a physical key gives: the one set of decisions behind
// every host that reads a real keyboard. Each host only says where its key
// is, what is held and what the layout typed; the rest is decided here, so
// the window and the page cannot disagree on a key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bioskeys.h"
#include "platform/host.h"

namespace hosts {

// Where a key is, in the terms of a PC keyboard.
struct KeyPlace {
    bool modifier = false;  // Shift, Ctrl, Alt, Super, the locks: alone they type nothing
    std::optional<platform::NamedKey> named;
    std::optional<char> pad;   // a keypad key, named by what it types with NumLock on
    std::optional<char> main;  // a key of the main block: what a US keyboard types there unshifted
};

struct KeyPress {
    KeyPlace place;
    int modifiers = 0;    // platform::kShift, kCtrl, kAlt as held
    bool alt_gr = false;  // AltGr chose another character of the layout
    bool caps = false;    // Caps Lock is on
    bool digits = false;  // the keypad types digits (NumLock, and Shift not turning it back)
    // The layout's character on the key, for Ctrl (unshifted where the host knows it).
    std::optional<char32_t> letter;
    // What the key typed; empty for a dead key, or text that has not come (yet).
    std::vector<char32_t> typed;
    // The layout in use types the letters of another script than Latin.
    bool non_latin_layout = false;
};

// Which letters a character is, as far as choosing between a layout's
// character and the key's place goes.
enum class Script { Neither, Latin, Other };  // Neither: a sign, a digit, nothing
Script script_of(char32_t ch);

// Whether a layout is one of another script (Greek, Cyrillic, Hebrew,
// Arabic ...): most of its letter keys type that script's letters. letters
// holds what the keys A to Z (by their place on a US keyboard) type
// unshifted, 0 where it is not known.
bool non_latin_layout(std::u32string_view letters);

// The layout in use as far as a host can tell it: read whole where the
// system says it, else learnt from the letter keys seen, the latest word
// winning, so a layout switched in the middle of play is followed.
class LayoutGuess {
public:
    void read(std::u32string_view letters);
    // A letter key (place 'a' to 'z') typed this with nothing held.
    void saw(char place, char32_t typed);
    bool non_latin() const { return non_latin_; }

private:
    bool non_latin_ = false;
};

std::vector<host::Keystroke> keystrokes_for_press(const KeyPress& press);

// Text that came with no key of its own (an input method's commit): only
// the characters code page 437 has.
std::vector<host::Keystroke> keystrokes_for_text(std::string_view utf8);

}  // namespace hosts
