#include "hosts/web/keymap.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "hosts/common/cp437.h"
#include "platform/bioskeys.h"

namespace webhost {

namespace {

using platform::NamedKey;

std::optional<NamedKey> named_key_at(std::string_view code) {
    static constexpr std::pair<std::string_view, NamedKey> kNamed[] = {
        {"ArrowUp", NamedKey::Up},     {"ArrowDown", NamedKey::Down},
        {"ArrowLeft", NamedKey::Left}, {"ArrowRight", NamedKey::Right},
        {"Home", NamedKey::Home},      {"End", NamedKey::End},
        {"PageUp", NamedKey::PageUp},  {"PageDown", NamedKey::PageDown},
        {"Insert", NamedKey::Insert},  {"Delete", NamedKey::Delete},
        {"Enter", NamedKey::Enter},    {"Escape", NamedKey::Escape},
        {"Tab", NamedKey::Tab},        {"Backspace", NamedKey::Backspace},
        {"F1", NamedKey::F1},          {"F2", NamedKey::F2},
        {"F3", NamedKey::F3},          {"F4", NamedKey::F4},
        {"F5", NamedKey::F5},          {"F6", NamedKey::F6},
        {"F7", NamedKey::F7},          {"F8", NamedKey::F8},
        {"F9", NamedKey::F9},          {"F10", NamedKey::F10},
        {"F11", NamedKey::F11},        {"F12", NamedKey::F12},
    };
    for (const auto& [name, key] : kNamed)
        if (name == code) return key;
    return std::nullopt;
}

// The keypad by position, named by what its key types with NumLock on.
std::optional<char> pad_key_at(std::string_view code) {
    if (!code.starts_with("Numpad")) return std::nullopt;
    std::string_view rest = code.substr(6);
    if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9') return rest[0];
    static constexpr std::pair<std::string_view, char> kPad[] = {
        {"Decimal", '.'},
        {"Divide", '/'},
        {"Multiply", '*'},
        {"Subtract", '-'},
        {"Add", '+'},
        {"Enter", '\r'},
    };
    for (const auto& [name, ch] : kPad)
        if (name == rest) return ch;
    return std::nullopt;
}

// What the key in this position types on a US keyboard.
std::optional<char> us_char_at(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') return code[5];
    static constexpr std::pair<std::string_view, char> kPunct[] = {
        {"Minus", '-'},
        {"Equal", '='},
        {"BracketLeft", '['},
        {"BracketRight", ']'},
        {"Backslash", '\\'},
        {"IntlBackslash", '\\'},
        {"Semicolon", ';'},
        {"Quote", '\''},
        {"Backquote", '`'},
        {"Comma", ','},
        {"Period", '.'},
        {"Slash", '/'},
        {"Space", ' '},
    };
    for (const auto& [name, ch] : kPunct)
        if (name == code) return ch;
    return std::nullopt;
}

// What a key types, or nothing for "Shift", "Dead", "Unidentified" ...: one
// character, or several that are no key's name (Arabic lam alef).
std::vector<char32_t> typed_text(std::string_view key) {
    auto cps = hosts::decode_utf8(key);
    auto odd = [](char32_t c) { return c < 0x20 || c == 0x7F || c == 0xFFFD; };
    if (cps.size() == 1 && !odd(cps[0])) return cps;
    if (std::all_of(cps.begin(), cps.end(), [&](char32_t c) { return c >= 0x80 && !odd(c); })) return cps;
    return {};
}

}  // namespace

std::vector<host::Keystroke> keystrokes_for_key(std::string_view code, std::string_view key, int state,
                                                hosts::LayoutGuess& layout) {
    hosts::KeyPress press;
    press.place.named = named_key_at(code);
    press.place.pad = pad_key_at(code);
    press.place.main = us_char_at(code);
    if (state & kStateShift) press.modifiers |= platform::kShift;
    if (state & kStateCtrl) press.modifiers |= platform::kCtrl;
    if (state & kStateAlt) press.modifiers |= platform::kAlt;
    press.alt_gr = state & kStateAltGraph;
    press.caps = state & kStateCapsLock;
    std::vector<char32_t> typed = typed_text(key);
    std::optional<char32_t> ch;
    if (typed.size() == 1) ch = typed[0];
    // The browser has already applied NumLock and Shift: a digit typed is a digit.
    press.digits = ch && *ch != '\r' && *ch != '\n';
    // The browser gives the layout's character with Ctrl held, so Ctrl takes it.
    press.letter = ch;
    press.typed = typed;
    // Learnt from plain keys only: a layout of another script may put Latin capitals on Shift (Hebrew).
    if (ch && press.place.main && !press.alt_gr && press.modifiers == 0) layout.saw(*press.place.main, *ch);
    press.non_latin_layout = layout.non_latin();
    // The page passes no lone modifiers, dead keys or media keys on: a key
    // that is none of ours and types nothing is one of them.
    if (!press.place.pad && !press.place.named && typed.empty() &&
        !(press.modifiers & (platform::kCtrl | platform::kAlt)))
        return {};
    return hosts::keystrokes_for_press(press);
}

}  // namespace webhost
