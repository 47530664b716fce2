/*
 * Describes an SDL key press in the terms of the shared keymap and lets
 * hosts::keystrokes_for_press choose the keystrokes. press_of gathers the facts, and
 * keystrokes_for_key decides whether to answer now, answer with nothing, or wait for text. When it
 * waits, it hands the press back in the result, and the caller passes it to
 * keystrokes_for_late_text once the text arrives. Nothing is remembered here between calls.
 */
#include "hosts/sdl/keymap.h"

#include "hosts/common/cp437.h"
#include "platform/bioskeys.h"

namespace sdlhost {

namespace {

using hosts::decode_utf8;
using platform::NamedKey;

// Each KMOD mask covers the left and right key, so either one sets the bit. Right Alt counts as
// Alt here even when it acts as AltGr; press_of reports that separately in alt_gr.
int bios_modifiers(Uint16 mod) {
    int m = 0;
    if (mod & KMOD_SHIFT) m |= platform::kShift;
    if (mod & KMOD_CTRL) m |= platform::kCtrl;
    if (mod & KMOD_ALT) m |= platform::kAlt;
    return m;
}

// The range relies on SDL numbering the eight left and right Ctrl, Shift, Alt and GUI keys in a
// row.
bool is_modifier(SDL_Scancode sc) {
    return (sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI) || sc == SDL_SCANCODE_MODE ||
           sc == SDL_SCANCODE_CAPSLOCK || sc == SDL_SCANCODE_NUMLOCKCLEAR || sc == SDL_SCANCODE_SCROLLLOCK ||
           sc == SDL_SCANCODE_APPLICATION || sc == SDL_SCANCODE_MENU;
}

// Goes by the layout's key code, not the position, so a key remapped to Escape counts as Escape.
// Keypad Enter has a code of its own and is left to pad_key.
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
    // SDL numbers keypad 1 to 9 in a row with 0 after 9, so 0 needs its own case. Keypad 7 gives
    // '1' + 6 = '7'.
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
    // Letters are numbered alphabetically by US position: the key that types "a" on a French
    // keyboard sits at SDL_SCANCODE_Q and gives 'a' + 16 = 'q'.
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

// SDL sets the mask bit in codes of keys that have no character, such as the arrows. Control codes
// and 0x7F, which is SDLK_DELETE, are ruled out by value.
bool is_printable_sym(SDL_Keycode sym) {
    return !(sym & SDLK_SCANCODE_MASK) && sym >= 0x20 && sym != 0x7F;
}

// Whether the text is just what the key types anyway (so Alt was meant as Alt,
// not as AltGr choosing another character).
bool text_is_plain_char(std::string_view text, SDL_Keycode sym) {
    // For the key 'e', "e" and "E" are plain but "€" is not. Only letters have an upper form here,
    // so "!" from the '1' key is not plain either, and a key code above 0x7E never is.
    auto cps = decode_utf8(text);
    if (cps.size() != 1 || sym > 0x7E) return false;
    char32_t c = cps[0];
    auto lower = static_cast<char32_t>(sym);
    auto upper = (lower >= 'a' && lower <= 'z') ? lower - 32 : lower;
    return c == lower || c == upper;
}

// Fills in each fact on its own, so several places may be set for one key; which of them counts is
// decided by the order of tests in the callers. Without text, typed keeps its default, and right
// Alt alone does not set alt_gr.
hosts::KeyPress press_of(const SDL_Keysym& key, std::optional<std::string_view> text, bool non_latin_layout) {
    hosts::KeyPress press;
    press.non_latin_layout = non_latin_layout;
    press.place.modifier = is_modifier(key.scancode);
    press.place.pad = pad_key(key.scancode);
    press.place.named = named_key(key.sym);
    press.place.main = us_char_at(key.scancode);
    press.modifiers = bios_modifiers(key.mod);
    press.caps = key.mod & KMOD_CAPS;
    // NumLock gives digits; Shift turns them back into cursor keys for the moment.
    press.digits = ((key.mod & KMOD_NUM) != 0) != ((key.mod & KMOD_SHIFT) != 0);
    // AltGr (or Ctrl+Alt on some systems) picking another character.
    press.alt_gr = (key.mod & KMOD_MODE) || ((key.mod & KMOD_RALT) && text && !text_is_plain_char(*text, key.sym));
    if (is_printable_sym(key.sym)) press.letter = static_cast<char32_t>(key.sym);
    if (text) press.typed = hosts::decode_utf8(*text);
    return press;
}

}  // namespace

// An 'a' with text "a" gives its keystrokes at once and Drop; an 'a' without text gives no
// keystrokes, Use and the saved press.
KeyResult keystrokes_for_key(const SDL_Keysym& key, std::optional<std::string_view> text, bool non_latin_layout) {
    KeyResult result;
    hosts::KeyPress press = press_of(key, text, non_latin_layout);
    if (press.place.modifier) return result;  // Shift, Ctrl, Alt, Super alone type nothing
    // From here on the press is settled unless it is set to Use below, so text arriving later
    // would count it twice. A modifier has returned already with Keep and leaves later text alone.
    result.late_text = LateText::Drop;
    // Tested before is_printable_sym, which would turn away arrows, function keys and the keypad.
    if (press.place.pad || press.place.named) {
        result.keys = hosts::keystrokes_for_press(press);
        return result;
    }
    if (!is_printable_sym(key.sym)) return result;  // media keys, Print Screen, Pause: not in the buffer
    // Ctrl and Alt combinations often produce no text at all, so they are answered from the key
    // now; waiting would lose them.
    if (!text && !(press.modifiers & (platform::kCtrl | platform::kAlt))) {
        result.late_text = LateText::Use;  // its text may still come
        result.press = press;
        return result;
    }
    result.keys = hosts::keystrokes_for_press(press);
    return result;
}

// Works on a copy in which only the text is new: modifiers, locks and layout stay as they were
// when the key went down, even if they have changed since.
std::vector<host::Keystroke> keystrokes_for_late_text(const hosts::KeyPress& press, std::string_view utf8) {
    hosts::KeyPress typed = press;
    typed.typed = hosts::decode_utf8(utf8);
    return hosts::keystrokes_for_press(typed);
}

}  // namespace sdlhost
