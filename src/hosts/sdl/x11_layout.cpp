#include "hosts/sdl/x11_layout.h"

#include <X11/XKBlib.h>

namespace sdlhost {

// What a keysym stands for, enough to tell its script. Unicode keysyms
// carry the character; the older ones are sets of 256 by script.
char32_t letter_of_keysym(unsigned long sym) {
    if (sym >= 0x01000100 && sym <= 0x0110FFFF) return static_cast<char32_t>(sym - 0x01000000);
    if (sym < 0x100) return static_cast<char32_t>(sym);
    switch (sym >> 8) {
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x13: return U'\u0100';  // Latin 2, 3, 4 and 9
        case 0x04: return U'\u30A2';  // kana
        case 0x05: return U'\u0627';  // Arabic
        case 0x06: return U'\u0430';  // Cyrillic
        case 0x07: return U'\u03B1';  // Greek
        case 0x0C: return U'\u05D0';  // Hebrew
        case 0x0D: return U'\u0E01';  // Thai
        case 0x0E: return U'\uAC00';  // Hangul
        default: return 0;
    }
}

std::u32string x11_letters(Display* display, int group) {
    static constexpr unsigned char kScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    std::u32string letters;
    for (unsigned char scan : kScanCodes)
        letters += letter_of_keysym(
            XkbKeycodeToKeysym(display, static_cast<KeyCode>(scan + 8), static_cast<unsigned>(group), 0));
    return letters;
}

std::u32string x11_letters_now(Display* display) {
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return {};
    return x11_letters(display, state.group);
}

}  // namespace sdlhost
