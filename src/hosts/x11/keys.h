// An X key event said in the terms of hosts/common/keymap.h, and named for
// the key log as SDL names keys (the desktop tests read those names). The
// place comes from the X key code, which is the kernel's key code plus 8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/keymap.h"
#include "platform/host.h"

namespace x11host {

// The modifier keys held, by side, as their presses and releases went.
struct HeldKeys {
    bool left_shift = false, right_shift = false, left_ctrl = false, right_ctrl = false;
    bool left_alt = false, right_alt = false, left_gui = false, right_gui = false;
    // A press or release of this X key code (other keys leave it as it is).
    void note(unsigned keycode, bool down);
};

// One key press as the X server and the input context gave it.
struct XKey {
    unsigned keycode = 0;
    // What the key's first level holds in the group in use (0: nothing).
    unsigned long base_keysym = 0;
    std::string text;  // what it typed, UTF-8; empty for none
    // From the event's state: Shift, Ctrl, Alt (Mod1), AltGr's level 3,
    // and the locks.
    bool shift = false, ctrl = false, alt = false, level3 = false;
    bool caps_lock = false, num_lock = false;
};

hosts::KeyPress press_of(const XKey& key, const HeldKeys& held, bool non_latin_layout);

// What the press puts in the BIOS buffer: a modifier, a key of no
// character and no name (media keys, Print Screen) give nothing.
std::vector<host::Keystroke> keystrokes_for(const XKey& key, const HeldKeys& held, bool non_latin_layout);

// Whether a letter key (place 'a' to 'z') was pressed with nothing held:
// what it typed then says which layout is in use.
bool plain_letter(const XKey& key, char& place);

// For the key log: SDL's scan code, key name and modifier bits of the key.
int sdl_scancode(unsigned keycode);
std::string sdl_key_name(const XKey& key);
unsigned sdl_mod(const XKey& key, const HeldKeys& held);

}  // namespace x11host
