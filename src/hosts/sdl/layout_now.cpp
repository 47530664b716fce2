/*
 * Judges the layout afresh at each call by feeding a LayoutGuess. The letters come from the X
 * display when the window is an X11 one, else from SDL's own key table, and the character just
 * typed is added before the verdict.
 */
#include "hosts/sdl/layout_now.h"

// Before Xlib, whose macros (KeyPress) would take its names.
#include "hosts/common/cp437.h"
#include "hosts/common/keymap.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>

#include "hosts/sdl/x11_layout.h"

#include <string>

namespace sdlhost {

namespace {

// Keeps one entry per letter position, with 0 where a key has no character, so index 16 is always
// the Q position.
std::u32string sdl_letters() {
    std::u32string letters;
    for (int i = 0; i < 26; ++i) {
        SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i));
        letters += (key & SDLK_SCANCODE_MASK) ? 0 : static_cast<char32_t>(key);
    }
    return letters;
}

}  // namespace

// SDL fills in the window info only if its version field was set beforehand.
bool non_latin_layout_now(SDL_Window* window, const SDL_Keysym& key, std::optional<std::string_view> text) {
    hosts::LayoutGuess layout;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        layout.read(x11_letters_now(info.info.x11.display));
    else
        layout.read(sdl_letters());
    // The key's own letter says best which layout typed it.
    bool plain = !(key.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_MODE));
    // Shift, Ctrl, Alt and AltGr change what a key types, so only a press without them is
    // evidence. Text of several characters is ignored too.
    if (text && plain && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
        auto typed = hosts::decode_utf8(*text);
        if (typed.size() == 1) layout.saw(static_cast<char>('a' + (key.scancode - SDL_SCANCODE_A)), typed[0]);
    }
    return layout.non_latin();
}

}  // namespace sdlhost
