/*
 * Turns keys into the words a PC BIOS would store, scan code in the high byte and ASCII in the low
 * one. Named keys and keypad keys are looked up in tables with a column per modifier, while
 * characters take their scan code from kScanOf and their Alt and Ctrl forms from rules. In all
 * three Alt wins over Ctrl, and an empty result means the combination stores nothing or the key is
 * unknown. The tables are constant and no state is kept, so calls may come in any order.
 */
#include "platform/bioskeys.h"

#include <cctype>
#include <cstring>

namespace platform {

namespace {

// Cuts both halves to eight bits, so a table's -1 must be ruled out before the call: split like
// any other word it would become scan 0xFF with ASCII 0xFF, a keystroke instead of none.
host::Keystroke key(int scan, int ascii) {
    return {static_cast<std::uint8_t>(scan), static_cast<std::uint8_t>(ascii)};
}

// Scan codes of the US layout, for each ASCII character.
// clang-format off
constexpr unsigned char kScanOf[128] = {
    // control characters: the keys that type them with Ctrl
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,
    // space ! " # $ % & ' ( ) * + , - . /
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    // 0-9 : ; < = > ?
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    // @ A-O
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // P-Z [ \ ] ^ _
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    // ` a-o
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    // p-z { | } ~ DEL
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,
};
// clang-format on

struct NamedRow {
    NamedKey key;
    int plain, shift, ctrl, alt;  // scan << 8 | ascii; -1: nothing stored
};

// clang-format off
constexpr NamedRow kNamed[] = {
    {NamedKey::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},  {NamedKey::F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {NamedKey::F3, 0x3D00, 0x5600, 0x6000, 0x6A00},  {NamedKey::F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {NamedKey::F5, 0x3F00, 0x5800, 0x6200, 0x6C00},  {NamedKey::F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {NamedKey::F7, 0x4100, 0x5A00, 0x6400, 0x6E00},  {NamedKey::F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {NamedKey::F9, 0x4300, 0x5C00, 0x6600, 0x7000},  {NamedKey::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {NamedKey::F11, 0x8500, 0x8700, 0x8900, 0x8B00}, {NamedKey::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {NamedKey::Home, 0x4700, 0x4700, 0x7700, 0x9700}, {NamedKey::Up, 0x4800, 0x4800, 0x8D00, 0x9800},
    {NamedKey::PageUp, 0x4900, 0x4900, 0x8400, 0x9900}, {NamedKey::Left, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {NamedKey::Right, 0x4D00, 0x4D00, 0x7400, 0x9D00}, {NamedKey::End, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {NamedKey::Down, 0x5000, 0x5000, 0x9100, 0xA000}, {NamedKey::PageDown, 0x5100, 0x5100, 0x7600, 0xA100},
    {NamedKey::Insert, 0x5200, 0x5200, 0x9200, 0xA200}, {NamedKey::Delete, 0x5300, 0x5300, 0x9300, 0xA300},
    {NamedKey::Enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}, {NamedKey::Escape, 0x011B, 0x011B, 0x011B, 0x0100},
    {NamedKey::Tab, 0x0F09, 0x0F00, 0x9400, 0xA500}, {NamedKey::Backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
};
// clang-format on

}  // namespace

// Only one column is used even when several modifiers are held. Shift+Tab picks 0x0F00, which
// splits into scan 0x0F and ASCII 0; with Ctrl held as well it picks 0x9400, and Shift no longer
// matters.
std::optional<host::Keystroke> bios_named_key(NamedKey named, int modifiers) {
    for (const auto& row : kNamed) {
        if (row.key != named) continue;
        // The BIOS looks at Alt first, then Ctrl, then Shift.
        int word = (modifiers & kAlt)     ? row.alt
                   : (modifiers & kCtrl)  ? row.ctrl
                   : (modifiers & kShift) ? row.shift
                                          : row.plain;
        if (word < 0) return std::nullopt;
        return key(word >> 8, word & 0xFF);
    }
    return std::nullopt;
}

namespace {
// The digit and plain columns differ only for the digits and the point. The operators and Enter,
// listed as '\r', hold the same word in both, so the digits argument changes nothing for them.
struct PadRow {
    char key;
    int digit, plain, ctrl, alt;  // scan << 8 | ascii; -1: nothing stored
};
// Alt with a number key starts a typed character code, which stores nothing
// until Alt is let go; that is not kept.
// clang-format off
constexpr PadRow kPad[] = {
    {'7', 0x4737, 0x4700, 0x7700, -1},     {'8', 0x4838, 0x4800, 0x8D00, -1},
    {'9', 0x4939, 0x4900, 0x8400, -1},     {'4', 0x4B34, 0x4B00, 0x7300, -1},
    {'5', 0x4C35, 0x4C00, 0x8F00, -1},     {'6', 0x4D36, 0x4D00, 0x7400, -1},
    {'1', 0x4F31, 0x4F00, 0x7500, -1},     {'2', 0x5032, 0x5000, 0x9100, -1},
    {'3', 0x5133, 0x5100, 0x7600, -1},     {'0', 0x5230, 0x5200, 0x9200, -1},
    {'.', 0x532E, 0x5300, 0x9300, -1},     {'/', 0x352F, 0x352F, 0x9500, 0xA400},
    {'*', 0x372A, 0x372A, 0x9600, 0x3700}, {'-', 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {'+', 0x4E2B, 0x4E2B, 0x9000, 0x4E00}, {'\r', 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
};
// clang-format on
}  // namespace

// Shift in modifiers is not looked at: the caller settles Shift and Num Lock beforehand and passes
// the outcome as digits. For '7' that gives 0x4737 when true and 0x4700, the same word as Home,
// when false; Ctrl gives 0x7700 either way.
std::optional<host::Keystroke> bios_keypad_key(char pad, bool digits, int modifiers) {
    for (const auto& row : kPad) {
        if (row.key != pad) continue;
        int word = (modifiers & kAlt) ? row.alt : (modifiers & kCtrl) ? row.ctrl : digits ? row.digit : row.plain;
        if (word < 0) return std::nullopt;
        return key(word >> 8, word & 0xFF);
    }
    return std::nullopt;
}

// Shift is not read from modifiers, because ch already carries it: 'a' gives 0x1E61 and 'A' gives
// 0x1E41, one scan code with two characters.
std::optional<host::Keystroke> bios_char_key(unsigned char ch, int modifiers) {
    // This return also keeps the index into kScanOf below its 128 entries.
    if (ch >= 128) return key(0, ch);  // typed as Alt + keypad digits: no scan code
    int lower = std::tolower(ch);
    unsigned char scan = kScanOf[ch];
    if (modifiers & kAlt) {
        if (lower >= 'a' && lower <= 'z') return key(scan, 0);
        // The number row has its own run of Alt codes, unrelated to kScanOf: '1' gives 0x78 and
        // '9' gives 0x80. Zero follows nine on the keyboard but precedes one in ASCII, so it needs
        // a line of its own.
        if (ch >= '1' && ch <= '9') return key(0x78 + (ch - '1'), 0);
        if (ch == '0') return key(0x81, 0);
        if (ch == '-') return key(0x82, 0);
        if (ch == '=') return key(0x83, 0);
        if (ch == ' ') return key(0x39, ' ');
        if (std::strchr("[];'`\\,./", ch)) return key(scan, 0);
        // With Alt, ch has to be the unshifted character of its key: '1' was matched above, while
        // '!' from the same key stores nothing.
        return std::nullopt;
    }
    if (modifiers & kCtrl) {
        // Letters fold to control codes 1 to 26 whatever their case: 'c' and 'C' both give scan
        // 0x2E with ASCII 3.
        if (lower >= 'a' && lower <= 'z') return key(scan, lower - 'a' + 1);
        switch (ch) {
            case '[': return key(0x1A, 0x1B);
            case ']': return key(0x1B, 0x1D);
            case '\\': return key(0x2B, 0x1C);
            case '-': return key(0x0C, 0x1F);
            // Both characters of the key are accepted, shifted or not. The word 0x0300 has ASCII 0
            // but is a real keystroke, unlike the empty result of the default case.
            case '2':
            case '@': return key(0x03, 0x00);
            case '6':
            case '^': return key(0x07, 0x1E);
            case ' ': return key(0x39, ' ');
            default: return std::nullopt;
        }
    }
    // Control characters passed without Ctrl or Alt come through here too, with the scan code of a
    // key that types them: 0x0D gives 0x1C0D, the word of plain Enter.
    return key(scan, ch);
}

// The match is exact and case-sensitive, so "f1" is found and "F1" is not. Modifier prefixes are
// not parsed; they have to be taken off before the call and passed to bios_named_key as bits.
std::optional<NamedKey> named_key_from_name(std::string_view name) {
    static constexpr std::pair<std::string_view, NamedKey> names[] = {
        {"up", NamedKey::Up},       {"down", NamedKey::Down},     {"left", NamedKey::Left},
        {"right", NamedKey::Right}, {"home", NamedKey::Home},     {"end", NamedKey::End},
        {"pgup", NamedKey::PageUp}, {"pgdn", NamedKey::PageDown}, {"ins", NamedKey::Insert},
        {"del", NamedKey::Delete},  {"enter", NamedKey::Enter},   {"esc", NamedKey::Escape},
        {"tab", NamedKey::Tab},     {"bs", NamedKey::Backspace},  {"f1", NamedKey::F1},
        {"f2", NamedKey::F2},       {"f3", NamedKey::F3},         {"f4", NamedKey::F4},
        {"f5", NamedKey::F5},       {"f6", NamedKey::F6},         {"f7", NamedKey::F7},
        {"f8", NamedKey::F8},       {"f9", NamedKey::F9},         {"f10", NamedKey::F10},
        {"f11", NamedKey::F11},     {"f12", NamedKey::F12},
    };
    for (auto [n, k] : names)
        if (n == name) return k;
    return std::nullopt;
}

}  // namespace platform
