#include "hosts/sdl/key_log.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>

#include "hosts/sdl/audio.h"

namespace sdlhost {

KeyLog::KeyLog() {
    const char* path = std::getenv("TIZZYMOP_KEY_LOG");
    if (!path || !*path) return;
    file_ = std::fopen(path, "ae");
    if (!file_) {
        std::cerr << "tizzymop: cannot write the key log " << path << '\n';
        return;
    }
    std::setvbuf(file_, nullptr, _IOLBF, 0);
}

KeyLog::~KeyLog() {
    if (file_) std::fclose(file_);
}

void KeyLog::start(const std::string& facts) {
    if (file_) std::fprintf(file_, "%lld start %s\n", static_cast<long long>(monotonic_us()), facts.c_str());
}

void KeyLog::key(const SDL_Keysym& key) {
    if (file_) this->key(SDL_GetKeyName(key.sym), static_cast<int>(key.scancode), static_cast<unsigned>(key.mod));
}

void KeyLog::key(const char* name, int scancode, unsigned mod) {
    if (!file_) return;
    std::fprintf(file_, "%lld key %s sc=%d mod=0x%x\n", static_cast<long long>(monotonic_us()), name, scancode, mod);
}

void KeyLog::window(const SDL_WindowEvent& w) {
    if (file_) window(window_event_name(w.event), static_cast<int>(w.data1), static_cast<int>(w.data2));
}

void KeyLog::window(const char* event, int a, int b) {
    if (!file_) return;
    std::fprintf(file_, "%lld window %s %d %d\n", static_cast<long long>(monotonic_us()), event, a, b);
}

void KeyLog::picture(const char* what, const Rect& r, std::int64_t took_us) {
    if (!file_) return;
    std::fprintf(file_,
                 "%lld picture %s %d,%d %dx%d %lld us\n",
                 static_cast<long long>(monotonic_us()),
                 what,
                 r.x,
                 r.y,
                 r.w,
                 r.h,
                 static_cast<long long>(took_us));
}

void KeyLog::note(const std::string& what) {
    if (file_) std::fprintf(file_, "%lld %s\n", static_cast<long long>(monotonic_us()), what.c_str());
}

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
