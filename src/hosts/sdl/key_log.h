// A record of what reached the toy, for the tests that put it under a
// desktop: each key press, each window event, and a line once the window is
// up. Written only when TIZZYMOP_KEY_LOG names a file, appended a line at a
// time so that a reader sees each line as it happens.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "hosts/sdl/scaler.h"

struct SDL_Keysym;
struct SDL_WindowEvent;

namespace sdlhost {

class KeyLog {
public:
    KeyLog();
    ~KeyLog();
    KeyLog(const KeyLog&) = delete;
    KeyLog& operator=(const KeyLog&) = delete;

    bool on() const { return file_ != nullptr; }
    // Once the window is up: which video driver and which way to the screen.
    void start(const std::string& facts);
    void key(const SDL_Keysym& key);
    // A key as SDL names it: its name, scan code and modifier bits.
    void key(const char* name, int scancode, unsigned mod);
    void window(const SDL_WindowEvent& w);
    // A window event by the name SDL gives it, with its two numbers.
    void window(const char* event, int a, int b);
    // A picture sent to the screen: what, where, and how long it took.
    void picture(const char* what, const Rect& r, std::int64_t took_us);
    // Anything else worth a line, e.g. the keyboard taken back.
    void note(const std::string& what);

private:
    std::FILE* file_ = nullptr;
};

// The name a window event goes by in the log.
const char* window_event_name(std::uint8_t event);

}  // namespace sdlhost
