#include "hosts/sdl/x_focus_guard.h"

#include <algorithm>
#include <vector>

#include "hosts/sdl/xwayland_grab.h"

namespace sdlhost {

namespace {

constexpr std::int64_t kFirstBackoffUs = 20'000, kMostBackoffUs = 1'000'000;

int ignore_error(::Display*, XErrorEvent*) {
    return 0;
}

struct Box {
    int x, y, w, h;
};

bool overlap(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The root's child that holds the window: the window manager's frame, or
// the window itself.
Window top_level(::Display* d, Window w) {
    for (;;) {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return None;
        if (kids) XFree(kids);
        if (parent == root || parent == None) return w;
        w = parent;
    }
}

}  // namespace

void XFocusGuard::enable(bool on, bool screen) {
    enabled_ = on;
    screen_ = screen;
}

void XFocusGuard::attach(::Display* display, Window window, int screen_w, int screen_h, long root_mask,
                         std::int64_t now_us) {
    if (!wanted_at_all() || !display || !window) return;
    display_ = display;
    window_ = window;
    root_ = DefaultRootWindow(display);
    screen_w_ = screen_w, screen_h_ = screen_h;
    // Windows shown on the screen, as the root sees them.
    XSelectInput(
        display, root_, root_mask | (enabled_ ? SubstructureNotifyMask : 0) | (screen_ ? StructureNotifyMask : 0));
    if (enabled_) {
        xwayland_ = is_xwayland(display);
        grab_unsure_ = true, next_us_ = now_us;
    }
}

bool XFocusGuard::screen_resized(int& w, int& h) {
    if (!resized_) return false;
    resized_ = false;
    w = screen_w_, h = screen_h_;
    return true;
}

bool XFocusGuard::wanted(const XEvent& x) const {
    if (!display_) return false;
    // The screen's new size (RandR resizes the root).
    if (x.type == ConfigureNotify && x.xconfigure.window == root_) return screen_;
    if (!enabled_) return false;
    switch (x.type) {
        case FocusIn:
        case FocusOut: return x.xfocus.window == window_;
        case LeaveNotify:
            return x.xcrossing.window == window_ && x.xcrossing.mode == NotifyNormal &&
                   x.xcrossing.detail != NotifyInferior;
        // A window no window manager places (a menu, a bubble) shown or
        // moved: it may be over ours.
        case MapNotify: return x.xmap.event == root_ && x.xmap.override_redirect && x.xmap.window != window_;
        case ConfigureNotify:
            return x.xconfigure.event == root_ && x.xconfigure.override_redirect && x.xconfigure.window != window_;
        default: return false;
    }
}

// Windows no window manager places (menus, bubbles) shown over ours, lowest
// first, and the top-level of ours they are above. A window manager keeps
// such windows above every frame it manages and will not raise ours over
// them; they are not its to place, so any client may restack them.
std::vector<Window> XFocusGuard::covers(Window& top) {
    ::Display* d = display_;
    std::vector<Window> found;
    XSync(d, False);
    XErrorHandler old = XSetErrorHandler(ignore_error);
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border, depth;
    Window root, child, parent, *kids = nullptr;
    unsigned n = 0;
    top = top_level(d, window_);
    if (top != None && XGetGeometry(d, window_, &root, &x, &y, &w, &h, &border, &depth) &&
        XTranslateCoordinates(d, window_, root_, 0, 0, &x, &y, &child) &&
        XQueryTree(d, root_, &root, &parent, &kids, &n)) {
        const Box ours{x, y, static_cast<int>(w), static_cast<int>(h)};
        // Bottom to top: what follows our top-level is above it.
        unsigned i = 0;
        while (i < n && kids[i] != top) ++i;
        for (++i; i < n; ++i) {
            XWindowAttributes a{};
            if (!XGetWindowAttributes(d, kids[i], &a) || !a.override_redirect || a.map_state != IsViewable) continue;
            const Box theirs{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
            if (overlap(ours, theirs)) found.push_back(kids[i]);
        }
    }
    if (kids) XFree(kids);
    XSetErrorHandler(old);
    return found;
}

// Each just below our top-level, in the order they were.
void XFocusGuard::push_down_covers() {
    Window top = None;
    const std::vector<Window> found = covers(top);
    XErrorHandler old = XSetErrorHandler(ignore_error);
    for (Window cover : found) {
        XWindowChanges below{};
        below.sibling = top;
        below.stack_mode = Below;
        XConfigureWindow(display_, cover, CWSibling | CWStackMode, &below);
    }
    XSync(display_, False);
    XSetErrorHandler(old);
}

void XFocusGuard::hold_keyboard() {
    XGrabKeyboard(display_, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(display_);
}

void XFocusGuard::handle(const XEvent& x, std::int64_t now_us) {
    if (!wanted(x)) return;
    if (x.type == ConfigureNotify && x.xconfigure.window == root_) {
        if (x.xconfigure.width != screen_w_ || x.xconfigure.height != screen_h_) resized_ = true;
        screen_w_ = x.xconfigure.width, screen_h_ = x.xconfigure.height;
        return;
    }
    switch (x.type) {
        // SDL lets the keyboard go when the pointer leaves a window it does
        // not count as full screen (ours, with no window manager): keep it.
        case LeaveNotify: hold_keyboard(); return;
        // Covered: come back to the top, as after a steal. Our own
        // restacking of such a window leaves it below: no cover then.
        case MapNotify:
        case ConfigureNotify: {
            Window top = 0;
            if (!covers(top).empty()) focus_lost(now_us);
            return;
        }
        default: break;
    }
    // Our own grab coming and going, and the focus moving inside the window, are no loss.
    if (x.xfocus.mode == NotifyGrab || x.xfocus.mode == NotifyUngrab) return;
    if (x.xfocus.detail == NotifyInferior || x.xfocus.detail == NotifyPointer) return;
    if (x.type == FocusOut)
        focus_lost(now_us);
    else
        want_ = false;
}

void XFocusGuard::focus_lost(std::int64_t now_us) {
    if (!enabled_ || !display_ || want_) return;
    want_ = true;
    next_us_ = std::max(now_us, last_us_ + interval_us_);
}

void XFocusGuard::act_if_due(std::int64_t now_us) {
    if (!display_ || (!want_ && !grab_unsure_) || now_us < next_us_) return;
    want_ = false;
    grab_unsure_ = false;
    // Answered at once the first time; each steal that follows within a
    // second waits twice as long as the one before.
    interval_us_ =
        now_us - last_us_ < kMostBackoffUs ? std::clamp(interval_us_ * 2, kFirstBackoffUs, kMostBackoffUs) : 0;
    last_us_ = now_us;
    // Refused (another client holds the keyboard, the window is not yet
    // shown): again after the next back-off, until it holds. The focus
    // coming back does not end that.
    if (!take_back()) {
        grab_unsure_ = true;
        next_us_ = now_us + std::max(interval_us_, kFirstBackoffUs);
    }
}

bool XFocusGuard::take_back() {
    ::Display* d = display_;
    // The window may be unmapped at this moment: an error then is no reason
    // to end (Xlib's default would).
    XSync(d, False);
    XErrorHandler old = XSetErrorHandler(ignore_error);
    XRaiseWindow(d, window_);
    // Asked as a pager asks, which a window manager grants: raise and focus.
    if (active_window_ == None) active_window_ = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window_;
    ev.xclient.message_type = active_window_;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XSetInputFocus(d, window_, RevertToParent, CurrentTime);
    if (xwayland_) allow_keyboard_grab(d, window_);
    const bool held = XGrabKeyboard(d, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XSync(d, False);
    XSetErrorHandler(old);
    // Another client holding the keyboard (a screen lock, a window manager
    // busy with its own grab) keeps its windows where they are.
    if (held) push_down_covers();
    return held;
}

}  // namespace sdlhost
