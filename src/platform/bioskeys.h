// What a PC BIOS puts in its type-ahead buffer for a key: scan code and
// ASCII. One table for every host, so a script and a real keyboard agree.
#pragma once

#include <optional>
#include <string_view>

#include "platform/host.h"

namespace platform {

enum KeyModifier { kShift = 1, kCtrl = 2, kAlt = 4 };

enum class NamedKey {
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    Enter,
    Escape,
    Tab,
    Backspace,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// An extended or control key with modifiers; nullopt where the BIOS
// stores nothing for that combination.
std::optional<host::Keystroke> bios_named_key(NamedKey key, int modifiers);

// A character key (code page 437 byte) as typed, with the modifiers held:
// Ctrl+letter gives 1 to 26, Alt+letter and Alt+digit give 0 and a scan code.
std::optional<host::Keystroke> bios_char_key(unsigned char ch, int modifiers);

// A key of the numeric keypad, named by what it types ('0'..'9', '.', '/',
// '*', '-', '+', '\r' for its Enter). With digits on (NumLock), the number
// keys type their digit; otherwise they are the cursor keys printed on them.
std::optional<host::Keystroke> bios_keypad_key(char key, bool digits, int modifiers);

std::optional<NamedKey> named_key_from_name(std::string_view name);  // "up", "f1", "pgdn", ...

}  // namespace platform
