// The keyboard layout in use at this moment, as hosts/common/keymap.h
// judges it: one of another script than Latin or not.
#pragma once

#include <SDL_keyboard.h>
#include <SDL_video.h>

#include <optional>
#include <string_view>

namespace sdlhost {

// Asked at each key, so a layout switched in the middle of play counts from
// its first key: the layout's letter keys as the system has them now, and
// what this key typed, if it is a letter key.
bool non_latin_layout_now(SDL_Window* window, const SDL_Keysym& key, std::optional<std::string_view> text);

}  // namespace sdlhost
