// The keystrokes a PC BIOS stores, for every key the toy can be given.
#include <gtest/gtest.h>

#include "platform/bioskeys.h"

using platform::kAlt;
using platform::kCtrl;
using platform::kShift;
using platform::NamedKey;

namespace {
// Turns a lookup result into a plain int, so that a table can hold keystrokes and refusals side by
// side: a missing keystroke becomes -1, which equals none of the words the tables expect.
int word(std::optional<host::Keystroke> k) {
    return k ? k->word() : -1;
}
}  // namespace

// Each expected word has the scan code in its high byte and the character in its low byte, zero
// where the key types none: plain Enter is 0x1C0D, scan 0x1C with carriage return, while Alt+Enter
// keeps the scan and loses the character, 0x1C00.
TEST(BiosKeys, NamedKeysWithEachModifier) {
    struct Case {
        NamedKey key;
        int plain, shift, ctrl, alt;
    } cases[] = {
        {NamedKey::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
        {NamedKey::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
        {NamedKey::F11, 0x8500, 0x8700, 0x8900, 0x8B00},
        {NamedKey::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
        {NamedKey::Up, 0x4800, 0x4800, 0x8D00, 0x9800},
        {NamedKey::Down, 0x5000, 0x5000, 0x9100, 0xA000},
        {NamedKey::Left, 0x4B00, 0x4B00, 0x7300, 0x9B00},
        {NamedKey::Right, 0x4D00, 0x4D00, 0x7400, 0x9D00},
        {NamedKey::Home, 0x4700, 0x4700, 0x7700, 0x9700},
        {NamedKey::End, 0x4F00, 0x4F00, 0x7500, 0x9F00},
        {NamedKey::PageUp, 0x4900, 0x4900, 0x8400, 0x9900},
        {NamedKey::PageDown, 0x5100, 0x5100, 0x7600, 0xA100},
        {NamedKey::Insert, 0x5200, 0x5200, 0x9200, 0xA200},
        {NamedKey::Delete, 0x5300, 0x5300, 0x9300, 0xA300},
        {NamedKey::Enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
        {NamedKey::Escape, 0x011B, 0x011B, 0x011B, 0x0100},
        {NamedKey::Tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
        {NamedKey::Backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_EQ(word(platform::bios_named_key(c.key, 0)), c.plain);
        EXPECT_EQ(word(platform::bios_named_key(c.key, kShift)), c.shift);
        EXPECT_EQ(word(platform::bios_named_key(c.key, kCtrl)), c.ctrl);
        EXPECT_EQ(word(platform::bios_named_key(c.key, kAlt)), c.alt);
        EXPECT_EQ(word(platform::bios_named_key(c.key, kAlt | kCtrl | kShift)), c.alt);  // Alt is looked at first
    }
}

// The character itself picks the key, so 'A' and '!' are given without kShift: '1' and '!' share
// scan 0x02 and differ only in the low byte, 0x0231 and 0x0221. Ctrl turns a letter into its place
// in the alphabet, so Ctrl+z ends in 0x1A, 26.
TEST(BiosKeys, CharacterKeys) {
    struct Case {
        // Unsigned, so that 0x82 fits; where plain char is signed, the braces would refuse it as a
        // narrowing.
        unsigned char ch;
        int modifiers;
        int expected;
    } cases[] = {
        {'a', 0, 0x1E61},     {'A', 0, 0x1E41},     {'q', 0, 0x1071},    {'1', 0, 0x0231},     {'!', 0, 0x0221},
        {' ', 0, 0x3920},     {'<', 0, 0x333C},     {'?', 0, 0x353F},    {'a', kCtrl, 0x1E01}, {'z', kCtrl, 0x2C1A},
        {'[', kCtrl, 0x1A1B}, {'2', kCtrl, 0x0300}, {'1', kCtrl, -1},    {'q', kAlt, 0x1000},  {'m', kAlt, 0x3200},
        {'1', kAlt, 0x7800},  {'9', kAlt, 0x8000},  {'0', kAlt, 0x8100}, {'-', kAlt, 0x8200},  {'=', kAlt, 0x8300},
        {0x82, 0, 0x0082},  // typed through the layout, no key of its own
    };
    for (const auto& c : cases)
        EXPECT_EQ(word(platform::bios_char_key(c.ch, c.modifiers)), c.expected) << c.ch << " " << c.modifiers;
}

// NumLock decides between digit and cursor key only while no modifier is held: Ctrl+8 gives
// 0x8D00, the word of Ctrl+Up, even with digits on. Alt with a digit stores nothing, hence the -1
// for '4'.
TEST(BiosKeys, KeypadFollowsNumLock) {
    struct Case {
        char key;
        bool digits;
        int modifiers;
        int expected;
    } cases[] = {
        {'7', true, 0, 0x4737},
        {'7', false, 0, 0x4700},
        {'5', false, 0, 0x4C00},
        {'0', true, 0, 0x5230},
        {'.', false, 0, 0x5300},
        {'*', true, 0, 0x372A},
        {'-', false, 0, 0x4A2D},
        {'+', true, 0, 0x4E2B},
        {'/', true, 0, 0x352F},
        {'\r', true, 0, 0x1C0D},
        {'8', true, kCtrl, 0x8D00},
        {'-', true, kCtrl, 0x8E00},
        {'+', true, kAlt, 0x4E00},
        {'\r', true, kAlt, 0xA600},
        {'4', true, kAlt, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(word(platform::bios_keypad_key(c.key, c.digits, c.modifiers)), c.expected) << c.key;
}
