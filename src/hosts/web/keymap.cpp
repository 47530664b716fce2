#include "hosts/web/keymap.h"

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

// The one character a key types, or nullopt for "Shift", "Dead", "Unidentified" ...
std::optional<char32_t> typed_char(std::string_view key) {
    auto cps = hosts::decode_utf8(key);
    if (cps.size() != 1 || cps[0] < 0x20 || cps[0] == 0x7F || cps[0] == 0xFFFD) return std::nullopt;
    return cps[0];
}

void push(std::vector<host::Keystroke>& out, std::optional<host::Keystroke> key) {
    if (key) out.push_back(*key);
}

}  // namespace

std::vector<host::Keystroke> keystrokes_for_key(std::string_view code, std::string_view key, int state) {
    std::vector<host::Keystroke> out;
    int mods = 0;
    if (state & kStateShift) mods |= platform::kShift;
    if (state & kStateCtrl) mods |= platform::kCtrl;
    if (state & kStateAlt) mods |= platform::kAlt;
    std::optional<char32_t> ch = typed_char(key);

    if (auto pad = pad_key_at(code)) {
        // The browser has already applied NumLock and Shift: a digit typed is a digit.
        bool digits = ch && *ch != '\r' && *ch != '\n';
        push(out, platform::bios_keypad_key(*pad, digits, mods & ~platform::kShift));
        return out;
    }
    if (auto named = named_key_at(code)) {
        push(out, platform::bios_named_key(*named, mods));
        return out;
    }
    if (!ch) return out;  // modifiers alone, dead keys, media keys: nothing in the buffer

    // AltGr picks another character of the layout: the character wins.
    if (state & kStateAltGraph) {
        if (auto byte = hosts::cp437_of(*ch)) push(out, platform::bios_char_key(*byte, 0));
        return out;
    }
    if (mods & platform::kAlt) {
        // A DOS keyboard driver gave Alt combinations the scan code of the position.
        auto at = us_char_at(code);
        char c = at ? *at : (*ch < 0x7F ? static_cast<char>(*ch) : 0);
        if (c) push(out, platform::bios_char_key(static_cast<unsigned char>(c), mods));
        return out;
    }
    if (mods & platform::kCtrl) {
        // Ctrl picks the control code of the letter the layout puts there;
        // a layout of other letters has the Latin one at that position.
        auto at = us_char_at(code);
        char c = *ch < 0x7F ? static_cast<char>(*ch) : (at ? *at : 0);
        if (c) push(out, platform::bios_char_key(static_cast<unsigned char>(c), mods));
        return out;
    }
    if (auto byte = hosts::cp437_of(*ch)) push(out, platform::bios_char_key(*byte, 0));
    return out;
}

}  // namespace webhost
