#include "hosts/sdl/layout_now.h"

// Before Xlib, whose macros (KeyPress) would take its names.
#include "hosts/common/cp437.h"
#include "hosts/common/keymap.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>

#include <string>

namespace sdlhost {

namespace {

using hosts::Script;

// What a keysym stands for, enough to tell its script. Unicode keysyms
// carry the character; the older ones are sets of 256 by script.
char32_t letter_of_keysym(KeySym sym) {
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

// The letter keys of the XKB group in use. SDL 2.26 reads its key map
// again when the map changes but not when the group does (a us,ru switch),
// so under X11 the group is asked for at each key. The main block's X key
// codes are the PC's scan codes plus 8.
std::u32string x11_letters(Display* display) {
    static constexpr unsigned char kScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return {};
    std::u32string letters;
    for (unsigned char scan : kScanCodes)
        letters += letter_of_keysym(XkbKeycodeToKeysym(display, static_cast<KeyCode>(scan + 8), state.group, 0));
    return letters;
}

std::u32string sdl_letters() {
    std::u32string letters;
    for (int i = 0; i < 26; ++i) {
        SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i));
        letters += (key & SDLK_SCANCODE_MASK) ? 0 : static_cast<char32_t>(key);
    }
    return letters;
}

}  // namespace

bool non_latin_layout_now(SDL_Window* window, const SDL_Keysym& key, std::optional<std::string_view> text) {
    hosts::LayoutGuess layout;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        layout.read(x11_letters(info.info.x11.display));
    else
        layout.read(sdl_letters());
    // The key's own letter says best which layout typed it.
    bool plain = !(key.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_MODE));
    if (text && plain && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
        auto typed = hosts::decode_utf8(*text);
        if (typed.size() == 1) layout.saw(static_cast<char>('a' + (key.scancode - SDL_SCANCODE_A)), typed[0]);
    }
    return layout.non_latin();
}

}  // namespace sdlhost
