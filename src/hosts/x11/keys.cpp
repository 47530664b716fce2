#include "hosts/x11/keys.h"

#include <optional>

#include "hosts/common/cp437.h"
#include "hosts/sdl/x11_layout.h"
#include "platform/bioskeys.h"

namespace x11host {

namespace {

using platform::NamedKey;

// The kernel's key codes that the toy tells apart.
enum Code : unsigned {
    kEsc = 1,
    kMinus = 12,
    kEqual = 13,
    kBackspace = 14,
    kTab = 15,
    kLeftBrace = 26,
    kRightBrace = 27,
    kEnter = 28,
    kLeftCtrl = 29,
    kSemicolon = 39,
    kApostrophe = 40,
    kGrave = 41,
    kLeftShift = 42,
    kBackslash = 43,
    kComma = 51,
    kDot = 52,
    kSlash = 53,
    kRightShift = 54,
    kPadAsterisk = 55,
    kLeftAlt = 56,
    kSpace = 57,
    kCapsLock = 58,
    kNumLock = 69,
    kScrollLock = 70,
    kPad7 = 71,
    kPad8 = 72,
    kPad9 = 73,
    kPadMinus = 74,
    kPad4 = 75,
    kPad5 = 76,
    kPad6 = 77,
    kPadPlus = 78,
    kPad1 = 79,
    kPad2 = 80,
    kPad3 = 81,
    kPad0 = 82,
    kPadDot = 83,
    k102nd = 86,
    kPadEnter = 96,
    kRightCtrl = 97,
    kPadSlash = 98,
    kSysRq = 99,
    kRightAlt = 100,
    kLeftMeta = 125,
    kRightMeta = 126,
    kCompose = 127,
};

unsigned evdev(unsigned keycode) {
    return keycode >= 8 ? keycode - 8 : 0;
}

bool is_modifier(unsigned code) {
    switch (code) {
        case kLeftCtrl:
        case kRightCtrl:
        case kLeftShift:
        case kRightShift:
        case kLeftAlt:
        case kRightAlt:
        case kLeftMeta:
        case kRightMeta:
        case kCapsLock:
        case kNumLock:
        case kScrollLock:
        case kCompose: return true;
        default: return false;
    }
}

// What the key in this position types on a US keyboard: the PC's own
// rows, by scan code.
std::optional<char> us_char_at(unsigned code) {
    static constexpr char kRows[] =
        "\0\0"
        "1234567890-=\0\0"
        "qwertyuiop[]\0\0"
        "asdfghjkl;'`\0\\"
        "zxcvbnm,./";
    if (code == kSpace) return ' ';
    if (code == k102nd) return '\\';
    if (code < sizeof kRows - 1 && kRows[code]) return kRows[code];
    return std::nullopt;
}

// The keypad by position: its number keys follow NumLock, the rest type the same either way.
std::optional<char> pad_key(unsigned code) {
    switch (code) {
        case kPad7: return '7';
        case kPad8: return '8';
        case kPad9: return '9';
        case kPad4: return '4';
        case kPad5: return '5';
        case kPad6: return '6';
        case kPad1: return '1';
        case kPad2: return '2';
        case kPad3: return '3';
        case kPad0: return '0';
        case kPadDot: return '.';
        case kPadSlash: return '/';
        case kPadAsterisk: return '*';
        case kPadMinus: return '-';
        case kPadPlus: return '+';
        case kPadEnter: return '\r';
        default: return std::nullopt;
    }
}

// Named keys go by what the layout puts there, as SDL has it.
std::optional<NamedKey> named_key(unsigned long keysym) {
    if (keysym >= 0xFFBE && keysym <= 0xFFC9)  // F1 to F12
        return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + static_cast<int>(keysym - 0xFFBE));
    switch (keysym) {
        case 0xFF52: return NamedKey::Up;
        case 0xFF54: return NamedKey::Down;
        case 0xFF51: return NamedKey::Left;
        case 0xFF53: return NamedKey::Right;
        case 0xFF50: return NamedKey::Home;
        case 0xFF57: return NamedKey::End;
        case 0xFF55: return NamedKey::PageUp;
        case 0xFF56: return NamedKey::PageDown;
        case 0xFF63: return NamedKey::Insert;
        case 0xFFFF: return NamedKey::Delete;
        case 0xFF0D: return NamedKey::Enter;
        case 0xFF1B: return NamedKey::Escape;
        case 0xFF09:
        case 0xFE20: return NamedKey::Tab;  // ISO_Left_Tab
        case 0xFF08: return NamedKey::Backspace;
        default: return std::nullopt;
    }
}

// The character on the key's first level, where it is one.
std::optional<char32_t> base_char(unsigned long keysym) {
    if (keysym == 0x7F) return std::nullopt;
    if ((keysym >= 0x20 && keysym < 0x100) || (keysym >= 0x01000100 && keysym <= 0x0110FFFF))
        return sdlhost::letter_of_keysym(keysym);
    // The older keysyms of other scripts: a letter of that script.
    if (char32_t c = sdlhost::letter_of_keysym(keysym)) return c;
    return std::nullopt;
}

// Whether the text is just what the key types anyway (so Alt was meant as Alt,
// not as AltGr choosing another character).
bool text_is_plain_char(const std::vector<char32_t>& typed, std::optional<char32_t> base) {
    if (typed.size() != 1 || !base || *base > 0x7E) return false;
    char32_t lower = *base;
    char32_t upper = (lower >= 'a' && lower <= 'z') ? lower - 32 : lower;
    return typed[0] == lower || typed[0] == upper;
}

std::vector<char32_t> printable(std::string_view text) {
    std::vector<char32_t> typed = hosts::decode_utf8(text);
    // Control characters are what Ctrl does to a letter, which the key decides.
    for (char32_t c : typed)
        if (c < 0x20 || c == 0x7F) return {};
    return typed;
}

struct SdlKey {
    unsigned code;
    int scancode;
    const char* name;
};

// The kernel's key code, SDL's scan code and SDL's name for it.
constexpr SdlKey kSdlKeys[] = {
    {kEsc, 41, "Escape"},
    {kMinus, 45, "-"},
    {kEqual, 46, "="},
    {kBackspace, 42, "Backspace"},
    {kTab, 43, "Tab"},
    {kLeftBrace, 47, "["},
    {kRightBrace, 48, "]"},
    {kEnter, 40, "Return"},
    {kLeftCtrl, 224, "Left Ctrl"},
    {kSemicolon, 51, ";"},
    {kApostrophe, 52, "'"},
    {kGrave, 53, "`"},
    {kLeftShift, 225, "Left Shift"},
    {kBackslash, 49, "\\"},
    {kComma, 54, ","},
    {kDot, 55, "."},
    {kSlash, 56, "/"},
    {kRightShift, 229, "Right Shift"},
    {kPadAsterisk, 85, "Keypad *"},
    {kLeftAlt, 226, "Left Alt"},
    {kSpace, 44, "Space"},
    {kCapsLock, 57, "CapsLock"},
    {kNumLock, 83, "Numlock"},
    {kScrollLock, 71, "ScrollLock"},
    {kPad7, 95, "Keypad 7"},
    {kPad8, 96, "Keypad 8"},
    {kPad9, 97, "Keypad 9"},
    {kPadMinus, 86, "Keypad -"},
    {kPad4, 92, "Keypad 4"},
    {kPad5, 93, "Keypad 5"},
    {kPad6, 94, "Keypad 6"},
    {kPadPlus, 87, "Keypad +"},
    {kPad1, 89, "Keypad 1"},
    {kPad2, 90, "Keypad 2"},
    {kPad3, 91, "Keypad 3"},
    {kPad0, 98, "Keypad 0"},
    {kPadDot, 99, "Keypad ."},
    {k102nd, 100, ""},
    {87, 68, "F11"},
    {88, 69, "F12"},
    {kPadEnter, 88, "Keypad Enter"},
    {kRightCtrl, 228, "Right Ctrl"},
    {kPadSlash, 84, "Keypad /"},
    {kSysRq, 70, "PrintScreen"},
    {kRightAlt, 230, "Right Alt"},
    {102, 74, "Home"},
    {103, 82, "Up"},
    {104, 75, "PageUp"},
    {105, 80, "Left"},
    {106, 79, "Right"},
    {107, 77, "End"},
    {108, 81, "Down"},
    {109, 78, "PageDown"},
    {110, 73, "Insert"},
    {111, 76, "Delete"},
    {119, 72, "Pause"},
    {kLeftMeta, 227, "Left GUI"},
    {kRightMeta, 231, "Right GUI"},
    {kCompose, 101, "Application"},
};

const SdlKey* sdl_key(unsigned code) {
    for (const SdlKey& k : kSdlKeys)
        if (k.code == code) return &k;
    return nullptr;
}

}  // namespace

void HeldKeys::note(unsigned keycode, bool down) {
    switch (evdev(keycode)) {
        case kLeftShift: left_shift = down; break;
        case kRightShift: right_shift = down; break;
        case kLeftCtrl: left_ctrl = down; break;
        case kRightCtrl: right_ctrl = down; break;
        case kLeftAlt: left_alt = down; break;
        case kRightAlt: right_alt = down; break;
        case kLeftMeta: left_gui = down; break;
        case kRightMeta: right_gui = down; break;
        default: break;
    }
}

hosts::KeyPress press_of(const XKey& key, const HeldKeys& held, bool non_latin_layout) {
    const unsigned code = evdev(key.keycode);
    hosts::KeyPress press;
    press.non_latin_layout = non_latin_layout;
    press.place.modifier = is_modifier(code);
    press.place.pad = pad_key(code);
    if (!press.place.pad) press.place.named = named_key(key.base_keysym);
    press.place.main = us_char_at(code);
    // AltGr held counts as Alt, as the right Alt key it is.
    const bool alt = key.alt || held.right_alt;
    if (key.shift) press.modifiers |= platform::kShift;
    if (key.ctrl) press.modifiers |= platform::kCtrl;
    if (alt) press.modifiers |= platform::kAlt;
    press.caps = key.caps_lock;
    // NumLock gives digits; Shift turns them back into cursor keys for the moment.
    press.digits = key.num_lock != key.shift;
    const std::optional<char32_t> base = base_char(key.base_keysym);
    press.typed = printable(key.text);
    // AltGr (or Ctrl+Alt on some systems) picking another character.
    press.alt_gr = (key.level3 || held.right_alt) && !key.text.empty() && !text_is_plain_char(press.typed, base);
    press.letter = base;
    return press;
}

std::vector<host::Keystroke> keystrokes_for(const XKey& key, const HeldKeys& held, bool non_latin_layout) {
    hosts::KeyPress press = press_of(key, held, non_latin_layout);
    if (press.place.modifier) return {};  // Shift, Ctrl, Alt, Super alone type nothing
    if (!press.place.pad && !press.place.named && !press.letter) return {};  // media keys, Print Screen, Pause
    return hosts::keystrokes_for_press(press);
}

bool plain_letter(const XKey& key, char& place) {
    if (key.shift || key.ctrl || key.alt || key.level3) return false;
    std::optional<char> c = us_char_at(evdev(key.keycode));
    if (!c || *c < 'a' || *c > 'z') return false;
    place = *c;
    return true;
}

int sdl_scancode(unsigned keycode) {
    const unsigned code = evdev(keycode);
    if (code >= 59 && code <= 68) return static_cast<int>(58 + code - 59);  // F1 to F10
    if (std::optional<char> c = us_char_at(code)) {
        if (*c >= 'a' && *c <= 'z') return 4 + (*c - 'a');
        if (*c >= '1' && *c <= '9') return 30 + (*c - '1');
        if (*c == '0') return 39;
    }
    const SdlKey* k = sdl_key(code);
    return k ? k->scancode : 0;
}

std::string sdl_key_name(const XKey& key) {
    const unsigned code = evdev(key.keycode);
    // SDL names a key by its character, in capitals, except the keys that
    // type a space or a control code.
    const unsigned long sym = key.base_keysym;
    const bool by_character =
        (sym > 0x20 && sym < 0x7F) || (sym >= 0xA0 && sym < 0x100) || (sym >= 0x01000100 && sym <= 0x0110FFFF);
    if (by_character && !pad_key(code)) {
        char32_t c = sym < 0x100 ? static_cast<char32_t>(sym) : static_cast<char32_t>(sym - 0x01000000);
        if (c >= 'a' && c <= 'z') c -= 32;
        std::string out;
        hosts::append_utf8(out, c);
        return out;
    }
    if (code >= 59 && code <= 68) {
        std::string name = "F";  // not "F" + ...: GCC 12 warns falsely on that at -O3
        name += std::to_string(code - 58);
        return name;
    }
    if (const SdlKey* k = sdl_key(code)) return k->name;
    // An older keysym of another script: named by its place.
    if (std::optional<char> c = us_char_at(code)) return std::string(1, *c >= 'a' && *c <= 'z' ? *c - 32 : *c);
    return "";
}

unsigned sdl_mod(const XKey& key, const HeldKeys& held) {
    enum : unsigned {
        kLShift = 0x1,
        kRShift = 0x2,
        kLCtrl = 0x40,
        kRCtrl = 0x80,
        kLAlt = 0x100,
        kRAlt = 0x200,
        kLGui = 0x400,
        kRGui = 0x800,
        kNum = 0x1000,
        kCaps = 0x2000,
    };
    unsigned mod = 0;
    if (held.left_shift) mod |= kLShift;
    if (held.right_shift) mod |= kRShift;
    if (held.left_ctrl) mod |= kLCtrl;
    if (held.right_ctrl) mod |= kRCtrl;
    if (held.left_alt) mod |= kLAlt;
    if (held.right_alt) mod |= kRAlt;
    if (held.left_gui) mod |= kLGui;
    if (held.right_gui) mod |= kRGui;
    // Held since before the window had the keyboard: the state says so, not which side.
    if (key.shift && !(mod & (kLShift | kRShift))) mod |= kLShift;
    if (key.ctrl && !(mod & (kLCtrl | kRCtrl))) mod |= kLCtrl;
    if (key.alt && !(mod & (kLAlt | kRAlt))) mod |= kLAlt;
    if (key.num_lock) mod |= kNum;
    if (key.caps_lock) mod |= kCaps;
    return mod;
}

}  // namespace x11host
