#include "hosts/common/keymap.h"

#include <algorithm>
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

// What a US keyboard types at the key's place, as a PC with no keyboard driver did.
void push_place(std::vector<host::Keystroke>& out, const KeyPress& press) {
    char c = us_typed(*press.place.main, press.modifiers & kShift, press.caps);
    push(out, platform::bios_char_key(static_cast<unsigned char>(c), 0));
}

// One typed character: its code page 437 byte; a character the code page
// has not got gives what the key's position gives, as on a PC with no
// keyboard driver, so every key on every layout gives a word.
void push_typed(std::vector<host::Keystroke>& out, char32_t ch, const KeyPress& press) {
    if (auto byte = cp437_of(ch)) {
        push(out, platform::bios_char_key(*byte, 0));
        return;
    }
    if (press.place.main) push_place(out, press);
}

bool letter_place(const KeyPlace& place) {
    return place.main && *place.main >= 'a' && *place.main <= 'z';
}

// On a layout of another script the letter keys, and any key typing one of
// its letters, go by their place: there Q then U are where a US keyboard
// has them, whatever signs the layout puts on those keys.
bool by_place(const KeyPress& press) {
    if (!press.non_latin_layout || !press.place.main) return false;
    if (letter_place(press.place)) return true;
    return std::any_of(
        press.typed.begin(), press.typed.end(), [](char32_t ch) { return script_of(ch) == Script::Other; });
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
        // on a layout of another script, of the Latin letter at that place.
        auto c = press.non_latin_layout && letter_place(place) ? place.main : ascii(press.letter);
        if (!c) c = place.main;
        if (c) push(out, platform::bios_char_key(static_cast<unsigned char>(*c), mods));
        return out;
    }
    if (!press.typed.empty() && by_place(press)) {
        push_place(out, press);
        return out;
    }
    for (char32_t ch : press.typed) push_typed(out, ch, press);
    return out;
}

Script script_of(char32_t ch) {
    auto in = [ch](char32_t from, char32_t to) { return ch >= from && ch <= to; };
    if (in('A', 'Z') || in('a', 'z') || (in(0xC0, 0x24F) && ch != 0xD7 && ch != 0xF7) || in(0x1E00, 0x1EFF))
        return Script::Latin;
    // Greek to Mongolian, Greek with accents, Georgian, kana, Hangul,
    // Hebrew and Arabic presentation forms.
    if (in(0x370, 0x1DFF) || in(0x1F00, 0x1FFF) || in(0x2D00, 0x2DFF) || in(0x3040, 0x30FF) || in(0xAC00, 0xD7AF) ||
        in(0xFB1D, 0xFDFF) || in(0xFE70, 0xFEFF))
        return Script::Other;
    return Script::Neither;
}

bool non_latin_layout(std::u32string_view letters) {
    auto other =
        std::count_if(letters.begin(), letters.end(), [](char32_t ch) { return script_of(ch) == Script::Other; });
    return other * 2 > static_cast<std::ptrdiff_t>(letters.size());
}

void LayoutGuess::read(std::u32string_view letters) {
    if (std::any_of(letters.begin(), letters.end(), [](char32_t ch) { return ch != 0; }))
        non_latin_ = non_latin_layout(letters);
}

void LayoutGuess::saw(char place, char32_t typed) {
    if (place < 'a' || place > 'z') return;
    // A sign on a letter key (Greek ; or Hebrew / on Q) tells nothing.
    if (Script s = script_of(typed); s != Script::Neither) non_latin_ = s == Script::Other;
}

std::vector<host::Keystroke> keystrokes_for_text(std::string_view utf8) {
    std::vector<host::Keystroke> out;
    for (char32_t cp : decode_utf8(utf8))
        if (auto byte = cp437_of(cp)) push(out, platform::bios_char_key(*byte, 0));
    return out;
}

}  // namespace hosts
