// The toy's X window on a connection of its own: made with everything a
// desktop reads (class, name, icon, full screen) before it is mapped, the
// pointer hidden in it, the keyboard held in full screen. Few round trips:
// the atoms are asked for in one batch, and nothing waits that need not.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace x11host {

struct Atoms {
    Atom wm_protocols, wm_delete_window, net_wm_state, net_wm_state_fullscreen, net_wm_name, utf8_string, net_wm_icon,
        net_wm_pid, net_supporting_wm_check, net_active_window, xwayland_may_grab_keyboard;
};

class XWindow {
public:
    XWindow() = default;
    ~XWindow();
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    // The connection; empty on success, else why not.
    std::string connect();
    // The window, made but not yet mapped; events: what else it wants to
    // hear of (the input method's). Empty on success, else why not.
    std::string open(bool windowed, bool grab);
    void close();

    ::Display* display() const { return display_; }
    Window window() const { return window_; }
    Window root() const { return DefaultRootWindow(display_); }
    const Atoms& atoms() const { return atoms_; }
    void add_events(long mask);

    // Maps it once; true when it can be drawn into now (no window manager to
    // wait for, or it has mapped it).
    bool show();
    // The window as the server tells it: mapped, resized.
    void mapped() { viewable_ = true; }
    bool viewable() const { return viewable_; }
    void resized(int w, int h) { width_ = w, height_ = h; }
    void size(int& w, int& h) const { w = width_, h = height_; }
    int screen_width() const;
    int screen_height() const;

    // With no window manager, full screen follows the screen's new size.
    void follow_screen(int w, int h);
    bool no_window_manager() const { return no_wm_; }
    bool on_xwayland() const { return xwayland_; }

    // Takes the keyboard (and keeps the pointer in the window), e.g. once
    // shown and after the window got focus back.
    void regrab();
    // Under Xwayland the compositor can end our hold on its own (GNOME's
    // Super+Escape) without a word to us: let go and grab afresh. True
    // when it did.
    bool grab_again();
    void release_grab();
    // The pointer shows nothing over the window.
    void hide_pointer();

private:
    void set_identity();

    ::Display* display_ = nullptr;
    Window window_ = 0;
    Atoms atoms_{};
    long events_ = 0;
    bool grab_ = false;
    bool unmanaged_ = false;  // no window manager runs
    bool no_wm_ = false;      // and the window is full screen by hand
    bool xwayland_ = false;
    bool shown_ = false;
    bool viewable_ = false;
    int width_ = 0, height_ = 0;
};

}  // namespace x11host
