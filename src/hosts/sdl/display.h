// SDL's window and what it shows (picture.h). No GL: the picture is scaled
// on the CPU straight into the window's pixels.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/render.h"
#include "hosts/sdl/key_log.h"
#include "hosts/sdl/picture.h"
#include "platform/host.h"

namespace sdlhost {

class Display {
public:
    Display() = default;
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Empty on success, else why there is no window.
    std::string open(bool windowed, bool grab);
    void close();
    SDL_Window* window() const { return window_; }
    // Each picture sent, and how long it took, goes to the key log.
    void set_log(KeyLog* log) { picture_.set_log(log); }
    // The window's path to the screen, for the figures: "x11-shm", "x11", "wayland-shm" or "sdl-surface".
    const char* path() const { return path_; }

    // What it shows.
    Picture& picture() { return picture_; }
    // After the window was exposed or resized: everything again.
    void redraw() { picture_.redraw(); }

    // The screen's size changed (RandR): with no window manager, the
    // window takes the whole screen again.
    void follow_screen(int w, int h);

    // Takes the keyboard again, e.g. after the window got focus back.
    void regrab();
    // Under Xwayland the compositor can end our hold on its own (GNOME's
    // Super+Escape) without a word to us: let go and grab afresh.
    // True when it did.
    bool grab_again();
    bool on_xwayland() const { return xwayland_; }
    void release_grab();

private:
    bool make_sink();
    void show_window();

    SDL_Window* window_ = nullptr;
    Picture picture_;
    const char* path_ = "";
    bool grab_ = false;
    bool no_wm_ = false;  // full screen placed by hand: nobody manages windows
    bool xwayland_ = false;
    void* x_display_ = nullptr;  // SDL's own X connection, when on X11
    unsigned long x_window_ = 0;
};

}  // namespace sdlhost
