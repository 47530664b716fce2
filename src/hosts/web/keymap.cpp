#include "hosts/web/keymap.h"

#include <optional>
#include <utility>

#include "hosts/common/cp437.h"
#include "hosts/common/keymap.h"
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

// The one character a key types, or nullopt for "Shift", "Dead", "Unidentified" ...
std::optional<char32_t> typed_char(std::string_view key) {
    auto cps = hosts::decode_utf8(key);
    if (cps.size() != 1 || cps[0] < 0x20 || cps[0] == 0x7F || cps[0] == 0xFFFD) return std::nullopt;
    return cps[0];
}

}  // namespace

std::vector<host::Keystroke> keystrokes_for_key(std::string_view code, std::string_view key, int state) {
    hosts::KeyPress press;
    press.place.named = named_key_at(code);
    press.place.pad = pad_key_at(code);
    press.place.main = us_char_at(code);
    if (state & kStateShift) press.modifiers |= platform::kShift;
    if (state & kStateCtrl) press.modifiers |= platform::kCtrl;
    if (state & kStateAlt) press.modifiers |= platform::kAlt;
    press.alt_gr = state & kStateAltGraph;
    press.caps = state & kStateCapsLock;
    std::optional<char32_t> ch = typed_char(key);
    // The browser has already applied NumLock and Shift: a digit typed is a digit.
    press.digits = ch && *ch != '\r' && *ch != '\n';
    // The browser gives the layout's character with Ctrl held, so Ctrl takes it.
    press.letter = ch;
    if (ch) press.typed = {*ch};
    // The page passes no lone modifiers, dead keys or media keys on: a key
    // that is none of ours and types nothing is one of them.
    if (!press.place.pad && !press.place.named && !ch && !(press.modifiers & (platform::kCtrl | platform::kAlt)))
        return {};
    return hosts::keystrokes_for_press(press);
}

}  // namespace webhost
