// In full screen with the keyboard held, nothing another program does may
// take the keyboard away or cover the toy: a dialog it maps, an activation
// it asks the window manager for, a focus it sets, a window of its own that
// no window manager places (a menu, a bubble) shown over ours. When the
// focus leaves or such a window covers it, the toy takes the focus back,
// comes to the top (pushing such a window below it) and grabs the keyboard
// again. A program that keeps stealing meets a toy that answers less and
// less often, never a busy loop. This is the guard on an Xlib connection,
// fed the X server's own events; focus_guard.h puts it under SDL.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace sdlhost {

class XFocusGuard {
public:
    // Only in full screen with the grab on; screen: also tell when the
    // screen's size changes.
    void enable(bool on, bool screen);
    bool enabled() const { return enabled_; }
    bool wanted_at_all() const { return enabled_ || screen_; }
    // The window to guard, once it exists; root_mask: what the connection
    // asks of the root already, kept. From here on the keyboard is taken as
    // after a steal, whatever the focus does meanwhile: a window manager busy
    // with its own grab, or one that gives a new window no focus, leaves the
    // toy without it from the start, and nothing would tell.
    void attach(::Display* display, Window window, int screen_w, int screen_h, long root_mask, std::int64_t now_us);
    bool attached() const { return display_ != nullptr; }
    // The screen's new size, once after each change.
    bool screen_resized(int& w, int& h);
    // Whether the guard acts on this X event: only those may wake the program.
    bool wanted(const XEvent& x) const;
    // Each X event; the focus leaving is seen as soon as the X server says so.
    void handle(const XEvent& x, std::int64_t now_us);
    // The focus as the window system tells it (where it says so apart from X's own events).
    void focus_lost(std::int64_t now_us);
    void focus_gained() { want_ = false; }
    // When it means to act next (monotonic us), or -1.
    std::int64_t due_us() const { return want_ || grab_unsure_ ? next_us_ : -1; }
    void act_if_due(std::int64_t now_us);

private:
    bool take_back();  // whether the keyboard is ours again
    std::vector<Window> covers(Window& top);
    void push_down_covers();
    void hold_keyboard();

    bool enabled_ = false;
    bool screen_ = false;
    bool resized_ = false;
    int screen_w_ = 0, screen_h_ = 0;
    ::Display* display_ = nullptr;
    Window window_ = 0;
    Window root_ = 0;
    Atom active_window_ = None;
    bool xwayland_ = false;
    bool want_ = false;
    bool grab_unsure_ = false;  // the keyboard may not be ours: grab until it is
    std::int64_t next_us_ = 0;
    std::int64_t last_us_ = -1'000'000'000;
    std::int64_t interval_us_ = 0;
};

}  // namespace sdlhost
