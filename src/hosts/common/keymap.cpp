#include "hosts/common/keymap.h"

#include <cstring>

#include "hosts/common/cp437.h"

namespace hosts {

namespace {

using platform::kAlt;
using platform::kCtrl;
using platform::kShift;

void push(std::vector<host::Keystroke>& out, std::optional<host::Keystroke> key) {
    if (key) out.push_back(*key);
}

// What a US keyboard types at a main-block key with Shift, Caps Lock or both.
char us_typed(char unshifted, bool shift, bool caps) {
    if (unshifted >= 'a' && unshifted <= 'z')
        return shift != caps ? static_cast<char>(unshifted - 'a' + 'A') : unshifted;
    if (!shift) return unshifted;
    static constexpr char kPlain[] = "1234567890-=[]\\;',./`";
    static constexpr char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    const char* at = std::strchr(kPlain, unshifted);
    return at && unshifted ? kShifted[at - kPlain] : unshifted;
}

// One typed character: its code page 437 byte; a character the code page
// has not got gives what the key's position gives, as on a PC with no
// keyboard driver, so every key on every layout gives a word.
void push_typed(std::vector<host::Keystroke>& out, char32_t ch, const KeyPress& press) {
    if (auto byte = cp437_of(ch)) {
        push(out, platform::bios_char_key(*byte, 0));
        return;
    }
    if (press.place.main) {
        char c = us_typed(*press.place.main, press.modifiers & kShift, press.caps);
        push(out, platform::bios_char_key(static_cast<unsigned char>(c), 0));
    }
}

std::optional<char> ascii(std::optional<char32_t> ch) {
    if (ch && *ch >= 0x20 && *ch < 0x7F) return static_cast<char>(*ch);
    return std::nullopt;
}

}  // namespace

std::vector<host::Keystroke> keystrokes_for_press(const KeyPress& press) {
    std::vector<host::Keystroke> out;
    const KeyPlace& place = press.place;
    const int mods = press.modifiers;
    if (place.modifier) return out;
    if (place.pad) {
        push(out, platform::bios_keypad_key(*place.pad, press.digits, mods & ~kShift));
        return out;
    }
    if (place.named) {
        push(out, platform::bios_named_key(*place.named, mods));
        return out;
    }
    // AltGr (or Ctrl+Alt standing for it) picks another character of the layout: the character wins.
    if (press.alt_gr && !press.typed.empty()) {
        for (char32_t ch : press.typed) push_typed(out, ch, press);
        return out;
    }
    if (mods & kAlt) {
        // A DOS keyboard driver gave Alt combinations the scan code of the position.
        auto c = place.main ? place.main : ascii(press.letter);
        if (c) push(out, platform::bios_char_key(static_cast<unsigned char>(*c), mods));
        return out;
    }
    if (mods & kCtrl) {
        // Ctrl picks the control code of the letter the layout puts there;
        // a layout of other letters has the Latin one at that position.
        auto c = ascii(press.letter);
        if (!c) c = place.main;
        if (c) push(out, platform::bios_char_key(static_cast<unsigned char>(*c), mods));
        return out;
    }
    for (char32_t ch : press.typed) push_typed(out, ch, press);
    return out;
}

std::vector<host::Keystroke> keystrokes_for_text(std::string_view utf8) {
    std::vector<host::Keystroke> out;
    for (char32_t cp : decode_utf8(utf8))
        if (auto byte = cp437_of(cp)) push(out, platform::bios_char_key(*byte, 0));
    return out;
}

}  // namespace hosts
