// The key log's lines for SDL's own events.
#include <SDL.h>

#include "hosts/sdl/key_log.h"

namespace sdlhost {

// Tests file_ before asking SDL for the name, so a closed log costs nothing per key. The parameter
// hides the method's name, hence this->, which picks the overload taking a name. That overload
// prints the name at once, so SDL may reuse its buffer afterwards.
void KeyLog::key(const SDL_Keysym& key) {
    if (file_) this->key(SDL_GetKeyName(key.sym), static_cast<int>(key.scancode), static_cast<unsigned>(key.mod));
}

// What the two numbers mean depends on the event: a resize to 640 by 400 logs "window resized 640
// 400".
void KeyLog::window(const SDL_WindowEvent& w) {
    if (file_) window(window_event_name(w.event), static_cast<int>(w.data1), static_cast<int>(w.data2));
}

// Returns string literals, so the result stays valid and is never null. Events not listed still
// get a line, as "other".
const char* window_event_name(std::uint8_t event) {
    switch (event) {
        case SDL_WINDOWEVENT_SHOWN: return "shown";
        case SDL_WINDOWEVENT_HIDDEN: return "hidden";
        case SDL_WINDOWEVENT_EXPOSED: return "exposed";
        case SDL_WINDOWEVENT_MOVED: return "moved";
        case SDL_WINDOWEVENT_RESIZED: return "resized";
        case SDL_WINDOWEVENT_SIZE_CHANGED: return "size_changed";
        case SDL_WINDOWEVENT_MINIMIZED: return "minimized";
        case SDL_WINDOWEVENT_MAXIMIZED: return "maximized";
        case SDL_WINDOWEVENT_RESTORED: return "restored";
        case SDL_WINDOWEVENT_ENTER: return "enter";
        case SDL_WINDOWEVENT_LEAVE: return "leave";
        case SDL_WINDOWEVENT_FOCUS_GAINED: return "focus_gained";
        case SDL_WINDOWEVENT_FOCUS_LOST: return "focus_lost";
        case SDL_WINDOWEVENT_CLOSE: return "close";
        case SDL_WINDOWEVENT_TAKE_FOCUS: return "take_focus";
        case SDL_WINDOWEVENT_HIT_TEST: return "hit_test";
        case SDL_WINDOWEVENT_ICCPROF_CHANGED: return "iccprof_changed";
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: return "display_changed";
        default: return "other";
    }
}

}  // namespace sdlhost
