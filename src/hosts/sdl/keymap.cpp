#include "hosts/sdl/keymap.h"

#include <algorithm>

#include "platform/bioskeys.h"

namespace sdlhost {

namespace {

using platform::NamedKey;

// Unicode for bytes 0x80-0xFF of code page 437.
// clang-format off
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

int bios_modifiers(Uint16 mod) {
    int m = 0;
    if (mod & KMOD_SHIFT) m |= platform::kShift;
    if (mod & KMOD_CTRL) m |= platform::kCtrl;
    if (mod & KMOD_ALT) m |= platform::kAlt;
    return m;
}

bool is_modifier(SDL_Scancode sc) {
    return (sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI) || sc == SDL_SCANCODE_MODE ||
           sc == SDL_SCANCODE_CAPSLOCK || sc == SDL_SCANCODE_NUMLOCKCLEAR || sc == SDL_SCANCODE_SCROLLLOCK ||
           sc == SDL_SCANCODE_APPLICATION || sc == SDL_SCANCODE_MENU;
}

std::optional<NamedKey> named_key(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_UP: return NamedKey::Up;
        case SDLK_DOWN: return NamedKey::Down;
        case SDLK_LEFT: return NamedKey::Left;
        case SDLK_RIGHT: return NamedKey::Right;
        case SDLK_HOME: return NamedKey::Home;
        case SDLK_END: return NamedKey::End;
        case SDLK_PAGEUP: return NamedKey::PageUp;
        case SDLK_PAGEDOWN: return NamedKey::PageDown;
        case SDLK_INSERT: return NamedKey::Insert;
        case SDLK_DELETE: return NamedKey::Delete;
        case SDLK_RETURN:
        case SDLK_RETURN2: return NamedKey::Enter;
        case SDLK_ESCAPE: return NamedKey::Escape;
        case SDLK_TAB: return NamedKey::Tab;
        case SDLK_BACKSPACE: return NamedKey::Backspace;
        case SDLK_F1: return NamedKey::F1;
        case SDLK_F2: return NamedKey::F2;
        case SDLK_F3: return NamedKey::F3;
        case SDLK_F4: return NamedKey::F4;
        case SDLK_F5: return NamedKey::F5;
        case SDLK_F6: return NamedKey::F6;
        case SDLK_F7: return NamedKey::F7;
        case SDLK_F8: return NamedKey::F8;
        case SDLK_F9: return NamedKey::F9;
        case SDLK_F10: return NamedKey::F10;
        case SDLK_F11: return NamedKey::F11;
        case SDLK_F12: return NamedKey::F12;
        default: return std::nullopt;
    }
}

// The keypad by position: its number keys follow NumLock, the rest type the same either way.
std::optional<char> pad_key(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return static_cast<char>('1' + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
        case SDL_SCANCODE_KP_0: return '0';
        case SDL_SCANCODE_KP_PERIOD: return '.';
        case SDL_SCANCODE_KP_DIVIDE: return '/';
        case SDL_SCANCODE_KP_MULTIPLY: return '*';
        case SDL_SCANCODE_KP_MINUS: return '-';
        case SDL_SCANCODE_KP_PLUS: return '+';
        case SDL_SCANCODE_KP_ENTER: return '\r';
        default: return std::nullopt;
    }
}

// What the key in this position types on a US keyboard. A DOS keyboard
// driver gave Alt combinations the scan code of the key's position.
std::optional<char> us_char_at(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<char>('a' + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<char>('1' + (sc - SDL_SCANCODE_1));
    switch (sc) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_MINUS: return '-';
        case SDL_SCANCODE_EQUALS: return '=';
        case SDL_SCANCODE_LEFTBRACKET: return '[';
        case SDL_SCANCODE_RIGHTBRACKET: return ']';
        case SDL_SCANCODE_BACKSLASH:
        case SDL_SCANCODE_NONUSBACKSLASH: return '\\';
        case SDL_SCANCODE_SEMICOLON: return ';';
        case SDL_SCANCODE_APOSTROPHE: return '\'';
        case SDL_SCANCODE_GRAVE: return '`';
        case SDL_SCANCODE_COMMA: return ',';
        case SDL_SCANCODE_PERIOD: return '.';
        case SDL_SCANCODE_SLASH: return '/';
        case SDL_SCANCODE_SPACE: return ' ';
        default: return std::nullopt;
    }
}

void push(std::vector<host::Keystroke>& out, std::optional<host::Keystroke> key) {
    if (key) out.push_back(*key);
}

// Decodes UTF-8; a malformed byte stands for itself so nothing is lost silently.
std::vector<char32_t> decode_utf8(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = cp << 6 | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

bool is_printable_sym(SDL_Keycode sym) {
    return !(sym & SDLK_SCANCODE_MASK) && sym >= 0x20 && sym != 0x7F;
}

// Whether the text is just what the key types anyway (so Alt was meant as Alt,
// not as AltGr choosing another character).
bool text_is_plain_char(std::string_view text, SDL_Keycode sym) {
    auto cps = decode_utf8(text);
    if (cps.size() != 1 || sym > 0x7E) return false;
    char32_t c = cps[0];
    auto lower = static_cast<char32_t>(sym);
    auto upper = (lower >= 'a' && lower <= 'z') ? lower - 32 : lower;
    return c == lower || c == upper;
}

}  // namespace

std::optional<unsigned char> cp437_of(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7F) return static_cast<unsigned char>(cp);
    const auto* it = std::find(std::begin(kCp437High), std::end(kCp437High), cp);
    if (cp > 0x7F && it != std::end(kCp437High))
        return static_cast<unsigned char>(0x80 + (it - std::begin(kCp437High)));
    return std::nullopt;
}

std::vector<host::Keystroke> keystrokes_for_text(std::string_view utf8) {
    std::vector<host::Keystroke> out;
    for (char32_t cp : decode_utf8(utf8))
        if (auto byte = cp437_of(cp)) push(out, platform::bios_char_key(*byte, 0));
    return out;
}

KeyResult keystrokes_for_key(const SDL_Keysym& key, std::optional<std::string_view> text) {
    KeyResult result;
    if (is_modifier(key.scancode)) return result;  // Shift, Ctrl, Alt, Super alone type nothing
    result.late_text = LateText::Drop;
    int mods = bios_modifiers(key.mod);
    bool ctrl = mods & platform::kCtrl, alt = mods & platform::kAlt;

    if (auto pad = pad_key(key.scancode)) {
        // NumLock gives digits; Shift turns them back into cursor keys for the moment.
        bool digits = ((key.mod & KMOD_NUM) != 0) != ((key.mod & KMOD_SHIFT) != 0);
        push(result.keys, platform::bios_keypad_key(*pad, digits, mods & ~platform::kShift));
        return result;
    }
    if (auto named = named_key(key.sym)) {
        push(result.keys, platform::bios_named_key(*named, mods));
        return result;
    }
    if (!is_printable_sym(key.sym)) return result;  // media keys, Print Screen, Pause: not in the buffer

    // AltGr (or Ctrl+Alt on some systems) picking another character: the text wins.
    bool alt_gr = (key.mod & KMOD_MODE) || ((key.mod & KMOD_RALT) && text && !text_is_plain_char(*text, key.sym));
    if (text && alt_gr) {
        result.keys = keystrokes_for_text(*text);
        return result;
    }
    if (alt) {
        auto position = us_char_at(key.scancode);
        char ch = position ? *position : static_cast<char>(key.sym < 0x7F ? key.sym : 0);
        if (ch) push(result.keys, platform::bios_char_key(static_cast<unsigned char>(ch), mods));
        return result;
    }
    if (ctrl) {
        // Ctrl picks the control code of the letter the layout puts there.
        if (key.sym < 0x7F) push(result.keys, platform::bios_char_key(static_cast<unsigned char>(key.sym), mods));
        return result;
    }
    if (text) {
        result.keys = keystrokes_for_text(*text);
        return result;
    }
    result.late_text = LateText::Use;  // its text may still come
    return result;
}

}  // namespace sdlhost
