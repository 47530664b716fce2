// SDL key presses as the BIOS buffer would have held them.
#include "hosts/sdl/keymap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../common/key_cases.h"
#include "hosts/common/cp437.h"

namespace {

using sdlhost::LateText;

// Feeds hand-built SDL key events to the sdlhost key mapping and compares the 16-bit words that
// come back, with the scan code in the high byte and the character in the low one. One table,
// kCases, goes through press(); the table shared in keycases is first turned into SDL events with
// the help of place_of(). A result also carries late_text, the verdict on text that comes after
// its key. For such text the order matters: the key is mapped first without text, and the press it
// returns is then handed over with the text.
struct Case {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    Uint16 mod;
    const char* text;  // the SDL_TEXTINPUT that followed, or nullptr
    std::vector<std::uint16_t> expected;
};

// Flattens the keystrokes to plain integers in their order, so a missing, doubled or swapped one
// fails the comparison.
std::vector<std::uint16_t> words(const std::vector<host::Keystroke>& keys) {
    std::vector<std::uint16_t> out;
    for (auto k : keys) out.push_back(k.word());
    return out;
}

// Maps one row with the non-Latin flag off. It leaves c.expected alone, so tests that look only at
// late_text can leave that list empty.
sdlhost::KeyResult press(const Case& c) {
    SDL_Keysym key{};
    key.scancode = c.scancode;
    key.sym = c.sym;
    key.mod = c.mod;
    std::optional<std::string_view> text;
    // A string_view must not be built from a null pointer, so nullptr stays an empty optional,
    // meaning that no text has come.
    if (c.text) text = c.text;
    return sdlhost::keystrokes_for_key(key, text, false);
}

// NumLock is a state, not a held key: it must leave Enter and Right unchanged, yet it turns keypad
// 7 from 0x4700 into 0x4737.
constexpr Uint16 kNum = KMOD_NUM;

// Reading a word: 0x1E61 is scan code 1E with 'a' (61). Text wins over the key's position for
// typed characters, so AltGr+q giving "@" is 0x0340, the scan code of the US 2 key where "@" sits.
// A character without a US key has scan code 0, as e acute does with 0x0082. An empty list means
// that the press must store nothing.
const Case kCases[] = {
    // typed characters come from the text, once
    {"a", SDL_SCANCODE_A, SDLK_a, 0, "a", {0x1E61}},
    {"Shift+a", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "A", {0x1E41}},
    {"Shift+1", SDL_SCANCODE_1, SDLK_1, KMOD_RSHIFT, "!", {0x0221}},
    {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, " ", {0x3920}},
    {"caps lock a", SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, "A", {0x1E41}},
    {"a, text still to come", SDL_SCANCODE_A, SDLK_a, 0, nullptr, {}},
    {"French e acute", SDL_SCANCODE_2, 0xE9, 0, "\xC3\xA9", {0x0082}},
    {"euro sign: not in code page 437, so the key's position",
     SDL_SCANCODE_E,
     SDLK_e,
     KMOD_RALT,
     "\xE2\x82\xAC",
     {0x1265}},
    {"AltGr+q on a German layout", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, "@", {0x0340}},
    {"AltGr as Mode", SDL_SCANCODE_Q, SDLK_q, KMOD_MODE, "@", {0x0340}},
    // control keys
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr, {0x1C0D}},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kNum, nullptr, {0x1C0D}},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr, {0x011B}},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr, {0x0E08}},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, nullptr, {0x0F09}},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, nullptr, {0x0F00}},
    {"Ctrl+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, nullptr, {0x1E01}},
    {"Ctrl+z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, nullptr, {0x2C1A}},
    {"Ctrl+Shift+c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, nullptr, {0x2E03}},
    {"Ctrl+a on AZERTY: the layout's letter", SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, nullptr, {0x1E01}},
    // Alt combinations: from the key, even when text follows
    {"Alt+a", SDL_SCANCODE_A, SDLK_a, KMOD_LALT, nullptr, {0x1E00}},
    {"Alt+a with text", SDL_SCANCODE_A, SDLK_a, KMOD_LALT, "a", {0x1E00}},
    {"right Alt+a on US", SDL_SCANCODE_A, SDLK_a, KMOD_RALT, "a", {0x1E00}},
    {"Alt+Shift+x", SDL_SCANCODE_X, SDLK_x, KMOD_LALT | KMOD_LSHIFT, "X", {0x2D00}},
    {"Alt+a on AZERTY: the key's position", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT, nullptr, {0x1000}},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, nullptr, {0x7800}},
    {"Alt+0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, nullptr, {0x8100}},
    {"Alt+space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LALT, " ", {0x3920}},
    {"Alt+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT, nullptr, {0xA500}},
    {"Alt+Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LALT, nullptr, {0x0100}},
    {"Ctrl+Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_LCTRL, nullptr, {0x011B}},
    {"Alt+F4 is a key", SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, nullptr, {0x6B00}},
    // extended keys
    {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, nullptr, {0x4800}},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, nullptr, {0x5000}},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr, {0x4B00}},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kNum, nullptr, {0x4D00}},
    {"Shift+Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_LSHIFT, nullptr, {0x4800}},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, nullptr, {0x7300}},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, 0, nullptr, {0x4700}},
    {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_RCTRL, nullptr, {0x7700}},
    {"End", SDL_SCANCODE_END, SDLK_END, 0, nullptr, {0x4F00}},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, nullptr, {0x4900}},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, nullptr, {0x5100}},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, nullptr, {0x5200}},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, nullptr, {0x5300}},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, nullptr, {0x3B00}},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, nullptr, {0x5400}},
    {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LCTRL, nullptr, {0x5E00}},
    {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, nullptr, {0x6800}},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, nullptr, {0x4400}},
    {"Shift+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_RSHIFT, nullptr, {0x5D00}},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, 0, nullptr, {0x8500}},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, nullptr, {0x8600}},
    {"Shift+F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT, nullptr, {0x8800}},
    // keypad: digits with NumLock, cursor keys without
    {"keypad 7, NumLock", SDL_SCANCODE_KP_7, SDLK_KP_7, kNum, "7", {0x4737}},
    {"keypad 7, NumLock, no text", SDL_SCANCODE_KP_7, SDLK_KP_7, kNum, nullptr, {0x4737}},
    {"Ctrl + keypad 9", SDL_SCANCODE_KP_9, SDLK_KP_9, KMOD_LCTRL, nullptr, {0x8400}},
    {"Alt + keypad 1 (a character code begins)", SDL_SCANCODE_KP_1, SDLK_KP_1, kNum | KMOD_LALT, nullptr, {}},
    {"Ctrl + keypad minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_LCTRL, nullptr, {0x8E00}},
    {"Alt + keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_LALT, nullptr, {0x4E00}},
    {"keypad star", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0, "*", {0x372A}},
    {"Alt + keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT, nullptr, {0xA600}},
    {"keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, 0, nullptr, {0x4700}},
    {"keypad 8, NumLock and Shift", SDL_SCANCODE_KP_8, SDLK_KP_8, kNum | KMOD_LSHIFT, nullptr, {0x4800}},
    {"keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, nullptr, {0x4C00}},
    {"keypad point", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, nullptr, {0x5300}},
    {"keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, "+", {0x4E2B}},
    // keys the BIOS never stored
    {"Print Screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0, nullptr, {}},
    {"volume up", SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, 0, nullptr, {}},
};

TEST(Keymap, KeyPressGivesTheBiosKeystroke) {
    // EXPECT lets the loop go on after a failed row, and c.what tells which row it was.
    for (const Case& c : kCases) EXPECT_EQ(words(press(c).keys), c.expected) << c.what;
}

// Where the shared table's keys are for SDL: the scan code, and the key
// code SDL gives a key that types no character.
struct Place {
    // Compared as a whole string. In a Place made by place_of() this is a view of the caller's
    // characters, so those must outlive it.
    std::string_view code;
    SDL_Scancode scancode;
    // Zero means no fixed key code, and the shared-table test then works one out. Any other value
    // wins there and also leaves the key out of the late-text check.
    SDL_Keycode named = 0;
};

// Only keys that place_of() cannot compute need a row. Digit0 is one, because SDL numbers 0 after
// 9.
const Place kPlaces[] = {
    {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"Space", SDL_SCANCODE_SPACE},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB},
    {"ArrowUp", SDL_SCANCODE_UP, SDLK_UP},
    {"ArrowLeft", SDL_SCANCODE_LEFT, SDLK_LEFT},
    {"F4", SDL_SCANCODE_F4, SDLK_F4},
    {"Numpad7", SDL_SCANCODE_KP_7, SDLK_KP_7},
};

// Tries the two computed ranges first, then the table. A new code in the shared table that fits
// neither needs a row in kPlaces.
Place place_of(std::string_view code) {
    // The length is checked before code[3] is read. KeyQ gives 'Q' - 'A' = 16, and SDL_SCANCODE_A
    // + 16 is SDL_SCANCODE_Q.
    if (code.size() == 4 && code.starts_with("Key"))
        return {code, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (code[3] - 'A'))};
    // Digit7 gives SDL_SCANCODE_1 + 6. Zero is kept out because '0' - '1' is -1, which would land
    // on the scan code before 1, that of Z.
    if (code.size() == 6 && code.starts_with("Digit") && code[5] != '0')
        return {code, static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (code[5] - '1'))};
    for (const Place& p : kPlaces)
        if (p.code == code) return p;
    // Records the failure without leaving the function, so a value must still be returned and the
    // remaining cases run.
    ADD_FAILURE() << "no SDL scan code for " << code;
    return {code, SDL_SCANCODE_UNKNOWN};
}

// The shared table as SDL delivers it: no text with Ctrl (SDL drops control
// characters), and a dead key keeps the key code of the US layout.
TEST(Keymap, EveryLayoutsKeysGiveTheSharedTablesWords) {
    for (const keycases::KeyCase& c : keycases::kKeyCases) {
        Place p = place_of(c.code);
        SDL_Keysym key{};
        key.scancode = p.scancode;
        // The first source present decides the key code: the fixed one, then the first code point
        // of the layout's base character (bytes C3 A9 give 0xE9), and with neither, one built from
        // the scan code alone.
        if (p.named)
            key.sym = p.named;
        else if (c.base)
            key.sym = static_cast<SDL_Keycode>(hosts::decode_utf8(c.base).at(0));
        else
            key.sym = SDL_SCANCODE_TO_KEYCODE(p.scancode);
        if (c.held & keycases::kShift) key.mod |= KMOD_LSHIFT;
        if (c.held & keycases::kCtrl) key.mod |= KMOD_LCTRL;
        if (c.held & keycases::kAlt) key.mod |= KMOD_LALT;
        // AltGr arrives as the right Alt, so the modifier alone cannot tell the two apart. In
        // kCases right Alt with "@" types a character, while right Alt with "a" on the A key is an
        // Alt combination.
        if (c.held & keycases::kAltGr) key.mod |= KMOD_RALT;
        if (c.held & keycases::kCaps) key.mod |= KMOD_CAPS;
        if (c.held & keycases::kNumLock) key.mod |= KMOD_NUM;
        std::optional<std::string_view> text;
        // Leaving text unset also skips the late half below, so Ctrl cases are checked once.
        if (c.typed && !(c.held & keycases::kCtrl)) text = c.typed;
        auto letters = hosts::decode_utf8(c.layout);
        // The flag comes from the letters of the case's layout, not from the key, and both calls
        // below must get the same value.
        bool non_latin = hosts::non_latin_layout(std::u32string(letters.begin(), letters.end()));
        EXPECT_EQ(words(sdlhost::keystrokes_for_key(key, text, non_latin).keys), c.expected) << c.what;
        // The same text arriving late, from an input method, gives the same.
        if (text && !p.named && !(c.held & (keycases::kAlt | keycases::kAltGr))) {
            // The same key event before its text is known. Fixed-code and Alt keys are left out,
            // since their words do not come from late text.
            sdlhost::KeyResult early = sdlhost::keystrokes_for_key(key, std::nullopt, non_latin);
            EXPECT_EQ(early.late_text, LateText::Use) << c.what;
            // early.press stands in for the key event, which is not passed again.
            EXPECT_EQ(words(sdlhost::keystrokes_for_late_text(early.press, *text)), c.expected) << c.what << ", late";
        }
    }
}

// A modifier must answer Keep, not Drop: pressed between a letter and its late text, it would
// otherwise lose that letter.
TEST(Keymap, LoneModifiersGiveNothingAndKeepPendingText) {
    const std::pair<SDL_Scancode, SDL_Keycode> modifiers[] = {
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL},
        {SDL_SCANCODE_LALT, SDLK_LALT},
        {SDL_SCANCODE_RALT, SDLK_RALT},
        {SDL_SCANCODE_LGUI, SDLK_LGUI},
        {SDL_SCANCODE_RGUI, SDLK_RGUI},
        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK},
        {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR},
        {SDL_SCANCODE_MODE, SDLK_MODE},
    };
    for (auto [scancode, sym] : modifiers) {
        // With Ctrl or Alt held a letter answers Drop, so these states check that a modifier key
        // is recognised before that rule applies. The casts give the list one element type, which
        // the loop needs.
        for (Uint16 mod : {Uint16{0}, Uint16(KMOD_LCTRL | KMOD_LALT), Uint16(KMOD_LSHIFT)}) {
            sdlhost::KeyResult r = press({"modifier", scancode, sym, mod, nullptr, {}});
            // All 33 presses share one label, so the message names the key by its scan code.
            EXPECT_TRUE(r.keys.empty()) << SDL_GetScancodeName(scancode);
            EXPECT_EQ(r.late_text, LateText::Keep) << SDL_GetScancodeName(scancode);
        }
    }
}

TEST(Keymap, TextThatArrivesLateCountsOnlyForPlainTyping) {
    struct Late {
        // Its expected words stay empty and are not compared.
        Case c;
        LateText expected;
    };
    // Only the first row is still waiting for text. In the second the text came with the key, and
    // using more would type the letter twice.
    const Late cases[] = {
        {{"a", SDL_SCANCODE_A, SDLK_a, 0, nullptr, {}}, LateText::Use},
        {{"a typed", SDL_SCANCODE_A, SDLK_a, 0, "a", {}}, LateText::Drop},
        {{"Alt+a", SDL_SCANCODE_A, SDLK_a, KMOD_LALT, nullptr, {}}, LateText::Drop},
        {{"Ctrl+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, nullptr, {}}, LateText::Drop},
        {{"Up", SDL_SCANCODE_UP, SDLK_UP, 0, nullptr, {}}, LateText::Drop},
    };
    for (const Late& l : cases) EXPECT_EQ(press(l.c).late_text, l.expected) << l.c.what;
}

TEST(Keymap, TextOnItsOwnBecomesCodePage437Keystrokes) {
    // With no key event, scan codes come from the character: "!" gives 0x0221, the same word as
    // Shift+1 in kCases.
    EXPECT_EQ(words(sdlhost::keystrokes_for_text("h\xC3\xA9!")), (std::vector<std::uint16_t>{0x2368, 0x0082, 0x0221}));
    // The euro sign vanishes here, as there is no key position to fall back on, and the line
    // character after it still comes through as C4.
    EXPECT_EQ(words(sdlhost::keystrokes_for_text("\xE2\x82\xAC\xE2\x94\x80")), (std::vector<std::uint16_t>{0x00C4}));
    EXPECT_TRUE(sdlhost::keystrokes_for_text("\xFF").empty());  // not UTF-8
}

}  // namespace
