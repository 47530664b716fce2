// In full screen with the keyboard held, nothing another program does may
// take the keyboard away or cover the toy: a dialog it maps, an activation
// it asks the window manager for, a focus it sets, a window of its own that
// no window manager places (a menu, a bubble) shown over ours. When the
// focus leaves or such a window covers it, the toy takes the focus back,
// comes to the top (pushing such a window below it) and grabs the keyboard
// again. A program that keeps stealing meets a toy that answers less and
// less often, never a busy loop.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace sdlhost {

class FocusGuard {
public:
    FocusGuard() = default;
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
    std::int64_t due_us() const { return want_ || grab_unsure_ ? next_us_ : -1; }
    void act_if_due(std::int64_t now_us);

private:
    void attach(SDL_Window* window);
    void lost(std::int64_t now_us);
    bool take_back();  // whether the keyboard is ours again
    bool wanted(const SDL_Event& e) const;
    std::vector<unsigned long> covers(unsigned long& top);
    void push_down_covers();
    void hold_keyboard();
    static int filter(void* self, SDL_Event* e);

    bool enabled_ = false;
    bool screen_ = false;
    bool resized_ = false;
    int screen_w_ = 0, screen_h_ = 0;
    bool attached_ = false;
    void* display_ = nullptr;  // SDL's own X connection
    unsigned long window_ = 0;
    unsigned long root_ = 0;
    bool want_ = false;
    bool grab_unsure_ = false;  // the keyboard may not be ours: grab until it is
    std::int64_t next_us_ = 0;
    std::int64_t last_us_ = -1'000'000'000;
    std::int64_t interval_us_ = 0;
};

}  // namespace sdlhost
