// The typed text of each key through an X input method: the toy's own small
// compose table (hosts/sdl/compose_table.h) where no input method server is
// named, so dead keys still work, or the server XMODIFIERS names.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace x11host {

class InputContext {
public:
    InputContext() = default;
    ~InputContext();
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;

    // For this window; without an input method, keys still type what
    // their keysym is. Returns the events the input method wants to see.
    long open(::Display* display, Window window);
    void close();
    // True when the input method took the event (a dead key, a key of a
    // sequence): it is not the toy's.
    bool filter(XEvent& event);
    // What this key press typed (UTF-8), and its keysym.
    std::string text(XKeyEvent& key, KeySym& keysym);

private:
    XIM im_ = nullptr;
    XIC ic_ = nullptr;
};

}  // namespace x11host
