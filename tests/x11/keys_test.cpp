// X key events as the BIOS buffer would have held them, and as the key log
// names them.
#include "hosts/x11/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../common/key_cases.h"
#include "hosts/common/cp437.h"

namespace {

using x11host::HeldKeys;
using x11host::XKey;

constexpr unsigned kX = 8;  // X key codes are the kernel's plus 8

std::vector<std::uint16_t> words(const std::vector<host::Keystroke>& keys) {
    std::vector<std::uint16_t> out;
    for (auto k : keys) out.push_back(k.word());
    return out;
}

struct Place {
    std::string_view code;
    unsigned keycode;
    unsigned long keysym;  // for a named key: what the layout puts there
};

// The kernel's key codes of the table's places, by a browser's names.
const Place kPlaces[] = {
    {"KeyA", 30 + kX, 0},
    {"KeyB", 48 + kX, 0},
    {"KeyC", 46 + kX, 0},
    {"KeyE", 18 + kX, 0},
    {"KeyI", 23 + kX, 0},
    {"KeyM", 50 + kX, 0},
    {"KeyQ", 16 + kX, 0},
    {"KeyS", 31 + kX, 0},
    {"KeyU", 22 + kX, 0},
    {"KeyW", 17 + kX, 0},
    {"KeyY", 21 + kX, 0},
    {"Digit1", 2 + kX, 0},
    {"Digit2", 3 + kX, 0},
    {"Digit3", 4 + kX, 0},
    {"Equal", 13 + kX, 0},
    {"Comma", 51 + kX, 0},
    {"Semicolon", 39 + kX, 0},
    {"Slash", 53 + kX, 0},
    {"BracketLeft", 26 + kX, 0},
    {"Space", 57 + kX, 0},
    {"Enter", 28 + kX, 0xFF0D},
    {"ArrowUp", 103 + kX, 0xFF52},
    {"ArrowLeft", 105 + kX, 0xFF51},
    {"F4", 62 + kX, 0xFFC1},
    {"Tab", 15 + kX, 0xFF09},
    {"Numpad7", 71 + kX, 0xFF95},
};

Place place_of(std::string_view code) {
    for (const Place& p : kPlaces)
        if (p.code == code) return p;
    ADD_FAILURE() << "no key code for " << code;
    return {code, 0, 0};
}

unsigned long keysym_of(char32_t c) {
    return c < 0x100 ? c : 0x01000000 + c;
}

// The shared table as X delivers it: the text with Ctrl is the control
// code, and a dead key's first level holds its dead keysym.
TEST(X11Keys, EveryLayoutsKeysGiveTheSharedTablesWords) {
    for (const keycases::KeyCase& c : keycases::kKeyCases) {
        const Place p = place_of(c.code);
        XKey key;
        key.keycode = p.keycode;
        key.base_keysym = p.keysym ? p.keysym : c.base ? keysym_of(hosts::decode_utf8(c.base).at(0)) : 0xFE51;
        key.shift = c.held & keycases::kShift;
        key.ctrl = c.held & keycases::kCtrl;
        key.alt = c.held & keycases::kAlt;
        key.level3 = c.held & keycases::kAltGr;
        key.caps_lock = c.held & keycases::kCaps;
        key.num_lock = c.held & keycases::kNumLock;
        if (c.typed) key.text = c.typed;
        if (key.ctrl && key.text.size() == 1 && std::isalpha(static_cast<unsigned char>(key.text[0])))
            key.text = std::string(1, static_cast<char>(key.text[0] & 0x1F));
        HeldKeys held;
        if (key.shift) held.note(42 + kX, true);
        if (key.ctrl) held.note(29 + kX, true);
        if (key.alt) held.note(56 + kX, true);
        if (key.level3) held.note(100 + kX, true);
        auto letters = hosts::decode_utf8(c.layout);
        bool non_latin = hosts::non_latin_layout(std::u32string(letters.begin(), letters.end()));
        EXPECT_EQ(words(x11host::keystrokes_for(key, held, non_latin)), c.expected) << c.what;
    }
}

TEST(X11Keys, LoneModifiersAndKeysOfNoCharacterGiveNothing) {
    // Shift, Ctrl, Alt, AltGr, Super, the locks, Menu; Print Screen, a media key.
    const std::pair<unsigned, unsigned long> keys[] = {
        {42, 0xFFE1},
        {54, 0xFFE2},
        {29, 0xFFE3},
        {97, 0xFFE4},
        {56, 0xFFE9},
        {100, 0xFE03},
        {125, 0xFFEB},
        {126, 0xFFEC},
        {58, 0xFFE5},
        {69, 0xFF7F},
        {70, 0xFF14},
        {127, 0xFF67},
        {99, 0xFF61},
        {113, 0x1008FF12},
    };
    for (auto [code, keysym] : keys) {
        for (int held = 0; held < 3; ++held) {
            XKey key;
            key.keycode = code + kX;
            key.base_keysym = keysym;
            key.ctrl = held == 1, key.alt = held == 1, key.shift = held == 2;
            EXPECT_TRUE(x11host::keystrokes_for(key, {}, false).empty()) << "key code " << code << ", held " << held;
        }
    }
}

// The desktop tests find each key in the log by the name SDL gives it.
TEST(X11Keys, TheKeyLogNamesKeysAsSdlDoes) {
    struct Named {
        unsigned code;
        unsigned long keysym;
        const char* name;
        int scancode;
    };
    const Named named[] = {
        {125, 0xFFEB, "Left GUI", 227},
        {56, 0xFFE9, "Left Alt", 226},
        {29, 0xFFE3, "Left Ctrl", 224},
        {42, 0xFFE1, "Left Shift", 225},
        {99, 0xFF61, "PrintScreen", 70},
        {109, 0xFF56, "PageDown", 78},
        {28, 0xFF0D, "Return", 40},
        {57, 0x20, "Space", 44},
        {1, 0xFF1B, "Escape", 41},
        {15, 0xFF09, "Tab", 43},
        {12, 0x2D, "-", 45},
        {30, 0x61, "A", 4},
        {16, 0x61, "A", 20},  // the Q key on a French layout
        {62, 0xFFC1, "F4", 61},
        {88, 0xFFC9, "F12", 69},
        {106, 0xFF53, "Right", 79},
        {103, 0xFF52, "Up", 82},
        {71, 0xFF95, "Keypad 7", 95},
        {2, 0x31, "1", 30},
        {33, 0x6C4, "F", 9},  // Cyrillic ef, an older keysym: by its place
    };
    for (const Named& n : named) {
        XKey key;
        key.keycode = n.code + kX;
        key.base_keysym = n.keysym;
        EXPECT_EQ(x11host::sdl_key_name(key), n.name) << "key code " << n.code;
        EXPECT_EQ(x11host::sdl_scancode(key.keycode), n.scancode) << "key code " << n.code;
    }
}

TEST(X11Keys, TheKeyLogsModifierBitsAreSdls) {
    XKey key;
    key.keycode = 48 + kX;
    HeldKeys held;
    EXPECT_EQ(x11host::sdl_mod(key, held), 0x0u);
    held.note(42 + kX, true);
    key.shift = true;
    EXPECT_EQ(x11host::sdl_mod(key, held), 0x1u);
    held.note(42 + kX, false);
    held.note(54 + kX, true);
    EXPECT_EQ(x11host::sdl_mod(key, held), 0x2u);
    // Held since before the window had the keyboard: the state alone says so.
    HeldKeys none;
    key.shift = false, key.ctrl = true, key.alt = true, key.caps_lock = true, key.num_lock = true;
    EXPECT_EQ(x11host::sdl_mod(key, none), 0x40u | 0x100u | 0x2000u | 0x1000u);
}

}  // namespace
