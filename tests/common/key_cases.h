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

// What the keys A to Z type unshifted on each layout (UTF-8), in the
// order of their places on a US keyboard.
inline constexpr const char* kUs = "abcdefghijklmnopqrstuvwxyz";
inline constexpr const char* kDe = "abcdefghijklmnopqrstuvwxzy";
inline constexpr const char* kFr = "qbcdefghijkl,nopartsuvzxyw";
inline constexpr const char* kDvorak = "axje.uidchtnmbrl'poygk,qf;";
inline constexpr const char* kRu =
    "фисвуапршолдь"
    "тщзйкыегмцчня";
inline constexpr const char* kAra =
    "شﻻؤيثبلاهتنمة"
    "ىخحضقسفعرصءغئ";
inline constexpr const char* kIl =
    "שנבגקכעיןחלךצ"
    "מםפ/רדאוה'סטז";
inline constexpr const char* kGr =
    "αβψδεφγηιξκλμ"
    "νοπ;ρστθωςχυζ";

struct KeyCase {
    const char* layout;  // the layout's letters, above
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
    {kUs, "us a", "KeyA", 0, "a", "a", {0x1E61}},
    {kUs, "us Shift+a", "KeyA", kShift, "a", "A", {0x1E41}},
    {kUs, "us Caps Lock a", "KeyA", kCaps, "a", "A", {0x1E41}},
    {kUs, "us Shift+1", "Digit1", kShift, "1", "!", {0x0221}},
    {kUs, "us space", "Space", 0, " ", " ", {0x3920}},
    {kUs, "us Ctrl+a", "KeyA", kCtrl, "a", "a", {0x1E01}},
    {kUs, "us Ctrl+Shift+c", "KeyC", kCtrl | kShift, "c", "C", {0x2E03}},
    {kUs, "us Alt+a", "KeyA", kAlt, "a", "a", {0x1E00}},
    {kUs, "us Alt+1", "Digit1", kAlt, "1", "1", {0x7800}},
    {kUs, "us Enter", "Enter", 0, nullptr, nullptr, {0x1C0D}},
    {kUs, "us Up", "ArrowUp", 0, nullptr, nullptr, {0x4800}},
    {kUs, "us Ctrl+Left", "ArrowLeft", kCtrl, nullptr, nullptr, {0x7300}},
    {kUs, "us Alt+F4", "F4", kAlt, nullptr, nullptr, {0x6B00}},
    {kUs, "us Shift+Tab", "Tab", kShift, nullptr, nullptr, {0x0F00}},
    {kUs, "us keypad 7, NumLock", "Numpad7", kNumLock, nullptr, "7", {0x4737}},
    {kUs, "us keypad 7", "Numpad7", 0, nullptr, nullptr, {0x4700}},
    // de: z where us has y; a dead key types nothing
    {kDe, "de z", "KeyY", 0, "z", "z", {0x2C7A}},
    {kDe, "de Alt+z: by position", "KeyY", kAlt, "z", "z", {0x1500}},
    {kDe, "de o umlaut", "Semicolon", 0, "\u00F6", "\u00F6", {0x0094}},
    {kDe, "de AltGr+q", "KeyQ", kAltGr, "q", "@", {0x0340}},
    {kDe, "de AltGr+e: the euro sign, not in the code page", "KeyE", kAltGr, "e", "\u20AC", {0x1265}},
    {kDe, "de dead acute", "Equal", 0, nullptr, nullptr, {}},
    // fr: AZERTY types its own letters, wherever they are
    {kFr, "fr e acute", "Digit2", 0, "\u00E9", "\u00E9", {0x0082}},
    {kFr, "fr Shift+2", "Digit2", kShift, "\u00E9", "2", {0x0332}},
    {kFr, "fr a on the q key", "KeyQ", 0, "a", "a", {0x1E61}},
    {kFr, "fr comma on the m key", "KeyM", 0, ",", ",", {0x332C}},
    {kFr, "fr dead circumflex", "BracketLeft", 0, nullptr, nullptr, {}},
    {kFr, "fr Ctrl+a: the layout's letter", "KeyQ", kCtrl, "a", "a", {0x1E01}},
    {kFr, "fr Alt+a: the key's position", "KeyQ", kAlt, "a", "a", {0x1000}},
    // Layouts of another script: each letter key gives its place, so Q then U are where a US keyboard has them
    {kRu, "ru short i", "KeyQ", 0, "\u0439", "\u0439", {0x1071}},
    {kRu, "ru Shift+short i", "KeyQ", kShift, "\u0439", "\u0419", {0x1051}},
    {kRu, "ru Caps Lock short i", "KeyQ", kCaps, "\u0439", "\u0419", {0x1051}},
    {kRu, "ru ghe", "KeyU", 0, "\u0433", "\u0433", {0x1675}},
    {kRu, "ru Ctrl+short i", "KeyQ", kCtrl, "\u0439", "\u0439", {0x1011}},
    {kRu, "ru Alt+short i", "KeyQ", kAlt, "\u0439", "\u0439", {0x1000}},
    {kRu, "ru Shift+3: the numero sign", "Digit3", kShift, "3", "\u2116", {0x0423}},
    {kRu, "ru full stop on the slash key: a sign stays a sign", "Slash", 0, ".", ".", {0x342E}},
    {kAra, "ara dad", "KeyQ", 0, "\u0636", "\u0636", {0x1071}},
    {kAra, "ara ain", "KeyU", 0, "\u0639", "\u0639", {0x1675}},
    {kAra, "ara lam alef, two letters from one key", "KeyB", 0, "\uFEFB", "\u0644\u0627", {0x3062}},
    {kAra, "ara Ctrl+dad", "KeyQ", kCtrl, "\u0636", "\u0636", {0x1011}},
    {kIl, "il shin", "KeyA", 0, "\u05E9", "\u05E9", {0x1E61}},
    {kIl, "il slash on the q key", "KeyQ", 0, "/", "/", {0x1071}},
    {kIl, "il vav", "KeyU", 0, "\u05D5", "\u05D5", {0x1675}},
    {kIl, "il Shift+q: the layout's own Latin capital", "KeyQ", kShift, "/", "Q", {0x1051}},
    {kIl, "il Ctrl on the q key", "KeyQ", kCtrl, "/", "/", {0x1011}},
    {kIl, "il tav on the comma key", "Comma", 0, "\u05EA", "\u05EA", {0x332C}},
    {kIl, "il full stop on the slash key: a sign stays a sign", "Slash", 0, ".", ".", {0x342E}},
    {kGr, "gr alpha: in the code page, yet a letter key", "KeyA", 0, "\u03B1", "\u03B1", {0x1E61}},
    {kGr, "gr psi", "KeyC", 0, "\u03C8", "\u03C8", {0x2E63}},
    {kGr, "gr final sigma", "KeyW", 0, "\u03C2", "\u03C2", {0x1177}},
    {kGr, "gr semicolon on the q key", "KeyQ", 0, ";", ";", {0x1071}},
    {kGr, "gr theta", "KeyU", 0, "\u03B8", "\u03B8", {0x1675}},
    {kGr, "gr Shift: colon on the q key", "KeyQ", kShift, ";", ":", {0x1051}},
    {kGr, "gr Ctrl on the q key", "KeyQ", kCtrl, ";", ";", {0x1011}},
    {kGr, "gr Shift+1", "Digit1", kShift, "1", "!", {0x0221}},
    {kGr, "gr dead accent", "Semicolon", 0, nullptr, nullptr, {}},
    // dvorak
    {kDvorak, "dvorak apostrophe on the q key", "KeyQ", 0, "'", "'", {0x2827}},
    {kDvorak, "dvorak o on the s key", "KeyS", 0, "o", "o", {0x186F}},
    {kDvorak, "dvorak Shift: O on the s key", "KeyS", kShift, "o", "O", {0x184F}},
    {kDvorak, "dvorak Ctrl+c: the layout's letter", "KeyI", kCtrl, "c", "c", {0x2E03}},
    {kDvorak, "dvorak Alt+o: the key's position", "KeyS", kAlt, "o", "o", {0x1F00}},
};
// clang-format on

}  // namespace keycases
