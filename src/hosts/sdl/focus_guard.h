// The focus guard (x_focus_guard.h) on SDL's own X connection: SDL's window
// events and the X server's own, which SDL passes on as its window system's
// events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

union _XEvent;

namespace sdlhost {

class XFocusGuard;

class FocusGuard {
public:
    FocusGuard();
    ~FocusGuard();
    FocusGuard(const FocusGuard&) = delete;
    FocusGuard& operator=(const FocusGuard&) = delete;

    // Only in full screen with the grab on, and only on X11; screen: also
    // tell when the screen's size changes. Before the window opens: it
    // sets SDL's event filter, which drops what is queued.
    void enable(bool on, bool screen);
    // The screen's new size, once after each change.
    bool screen_resized(int& w, int& h);
    // Every event: the window is found on its first event, and the focus
    // leaving is seen as soon as the X server says so.
    void handle(const SDL_Event& e, std::int64_t now_us);
    // When it means to act next (monotonic us), or -1.
    std::int64_t due_us() const;
    void act_if_due(std::int64_t now_us);

private:
    void attach(SDL_Window* window, std::int64_t now_us);
    static const _XEvent* x_event(const SDL_Event& e);
    static int filter(void* self, SDL_Event* e);

    std::unique_ptr<XFocusGuard> guard_;
    bool attached_ = false;
};

}  // namespace sdlhost
