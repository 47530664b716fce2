// Physical key presses on many layouts and what the BIOS buffer must get
// for each: one table that every host's keymap is run through, so that the
// window and the page cannot come to disagree on a key.
#pragma once

#include <cstdint>
#include <vector>

namespace keycases {

enum Held {
    kShift = 1,
    kCtrl = 2,
    kAlt = 4,
    kAltGr = 8,
    kCaps = 16,
    kNumLock = 32,
};

struct KeyCase {
    const char* what;
    const char* code;   // where the key is, named as a browser names it (KeyboardEvent.code)
    int held;           // Held
    const char* base;   // what the layout has on the key unshifted (UTF-8); nullptr: a dead key or a named key
    const char* typed;  // what it types with what is held (UTF-8); nullptr: nothing
    std::vector<std::uint16_t> expected;
};

// clang-format off
inline const KeyCase kKeyCases[] = {
    // us
    {"us a", "KeyA", 0, "a", "a", {0x1E61}},
    {"us Shift+a", "KeyA", kShift, "a", "A", {0x1E41}},
    {"us Caps Lock a", "KeyA", kCaps, "a", "A", {0x1E41}},
    {"us Shift+1", "Digit1", kShift, "1", "!", {0x0221}},
    {"us space", "Space", 0, " ", " ", {0x3920}},
    {"us Ctrl+a", "KeyA", kCtrl, "a", "a", {0x1E01}},
    {"us Ctrl+Shift+c", "KeyC", kCtrl | kShift, "c", "C", {0x2E03}},
    {"us Alt+a", "KeyA", kAlt, "a", "a", {0x1E00}},
    {"us Alt+1", "Digit1", kAlt, "1", "1", {0x7800}},
    {"us Enter", "Enter", 0, nullptr, nullptr, {0x1C0D}},
    {"us Up", "ArrowUp", 0, nullptr, nullptr, {0x4800}},
    {"us Ctrl+Left", "ArrowLeft", kCtrl, nullptr, nullptr, {0x7300}},
    {"us Alt+F4", "F4", kAlt, nullptr, nullptr, {0x6B00}},
    {"us Shift+Tab", "Tab", kShift, nullptr, nullptr, {0x0F00}},
    {"us keypad 7, NumLock", "Numpad7", kNumLock, nullptr, "7", {0x4737}},
    {"us keypad 7", "Numpad7", 0, nullptr, nullptr, {0x4700}},
    // de: z where us has y; a dead key types nothing
    {"de z", "KeyY", 0, "z", "z", {0x2C7A}},
    {"de Alt+z: by position", "KeyY", kAlt, "z", "z", {0x1500}},
    {"de o umlaut", "Semicolon", 0, "\u00F6", "\u00F6", {0x0094}},
    {"de AltGr+q", "KeyQ", kAltGr, "q", "@", {0x0340}},
    {"de AltGr+e: the euro sign, not in the code page", "KeyE", kAltGr, "e", "\u20AC", {0x1265}},
    {"de dead acute", "Equal", 0, nullptr, nullptr, {}},
    // fr
    {"fr e acute", "Digit2", 0, "\u00E9", "\u00E9", {0x0082}},
    {"fr Shift+2", "Digit2", kShift, "\u00E9", "2", {0x0332}},
    {"fr Ctrl+a: the layout's letter", "KeyQ", kCtrl, "a", "a", {0x1E01}},
    {"fr Alt+a: the key's position", "KeyQ", kAlt, "a", "a", {0x1000}},
    // ru: letters the code page has not got give their position
    {"ru short i", "KeyQ", 0, "\u0439", "\u0439", {0x1071}},
    {"ru Shift+short i", "KeyQ", kShift, "\u0439", "\u0419", {0x1051}},
    {"ru Caps Lock short i", "KeyQ", kCaps, "\u0439", "\u0419", {0x1051}},
    {"ru ghe", "KeyU", 0, "\u0433", "\u0433", {0x1675}},
    {"ru Ctrl+short i", "KeyQ", kCtrl, "\u0439", "\u0439", {0x1011}},
    {"ru Alt+short i", "KeyQ", kAlt, "\u0439", "\u0439", {0x1000}},
    {"ru Shift+3: the numero sign", "Digit3", kShift, "3", "\u2116", {0x0423}},
    {"ru full stop on the slash key", "Slash", 0, ".", ".", {0x342E}},
    // ara
    {"ara dad", "KeyQ", 0, "\u0636", "\u0636", {0x1071}},
    {"ara Ctrl+dad", "KeyQ", kCtrl, "\u0636", "\u0636", {0x1011}},
    // il
    {"il shin", "KeyA", 0, "\u05E9", "\u05E9", {0x1E61}},
    {"il slash on the q key: a sign the code page has stays a sign", "KeyQ", 0, "/", "/", {0x352F}},
    {"il Shift+q: the layout's own Latin capital", "KeyQ", kShift, "/", "Q", {0x1051}},
    // gr: alpha is in the code page, psi is not
    {"gr alpha", "KeyA", 0, "\u03B1", "\u03B1", {0x00E0}},
    {"gr psi", "KeyC", 0, "\u03C8", "\u03C8", {0x2E63}},
    {"gr final sigma", "KeyW", 0, "\u03C2", "\u03C2", {0x1177}},
    {"gr semicolon on the q key", "KeyQ", 0, ";", ";", {0x273B}},
    // dvorak
    {"dvorak apostrophe on the q key", "KeyQ", 0, "'", "'", {0x2827}},
    {"dvorak o on the s key", "KeyS", 0, "o", "o", {0x186F}},
    {"dvorak Ctrl+c: the layout's letter", "KeyI", kCtrl, "c", "c", {0x2E03}},
    {"dvorak Alt+o: the key's position", "KeyS", kAlt, "o", "o", {0x1F00}},
};
// clang-format on

}  // namespace keycases
