/*
 * Appends one timestamped line per event to a file chosen at construction, and stays silent when
 * there is none. The constructor opens the file once and the destructor closes it; in between,
 * each writer tests file_ itself, so callers may log without asking on() first.
 */
#include "hosts/sdl/key_log.h"

#include <cstdlib>
#include <iostream>

#include "hosts/sdl/audio.h"

namespace sdlhost {

KeyLog::KeyLog() {
    const char* path = std::getenv("TIZZYMOP_KEY_LOG");
    if (!path || !*path) return;
    // "a" keeps the lines of earlier runs, and "e" closes the descriptor in any program started by
    // exec.
    file_ = std::fopen(path, "ae");
    if (!file_) {
        std::cerr << "tizzymop: cannot write the key log " << path << '\n';
        return;
    }
    // Must come before the first write, since setvbuf is only valid on a stream not yet used.
    std::setvbuf(file_, nullptr, _IOLBF, 0);
}

KeyLog::~KeyLog() {
    if (file_) std::fclose(file_);
}

void KeyLog::start(const std::string& facts) {
    if (file_) std::fprintf(file_, "%lld start %s\n", static_cast<long long>(monotonic_us()), facts.c_str());
}

void KeyLog::key(const char* name, int scancode, unsigned mod) {
    if (!file_) return;
    std::fprintf(file_, "%lld key %s sc=%d mod=0x%x\n", static_cast<long long>(monotonic_us()), name, scancode, mod);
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

}  // namespace sdlhost
