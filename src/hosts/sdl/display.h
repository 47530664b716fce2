// The window and what it shows: a mode's picture, sharp and 4:3, in black.
// No GL: the picture is scaled on the CPU straight into the window's pixels,
// and only what changed is sent (a balloon is a few hundred pixels).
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
#include "hosts/sdl/pixel_sink.h"
#include "hosts/sdl/scaler.h"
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
    void set_log(KeyLog* log) { log_ = log; }
    // The window's path to the screen, for the figures: "x11-shm", "x11", "wayland-shm" or "sdl-surface".
    const char* path() const { return path_; }

    // The graphics screen: colour numbers through the palette.
    void show_graphics(const host::Screen& screen);
    // A text screen: render(on) draws it with the cursor on or off, and
    // cursor is where those differ. Each is drawn once, the second at the
    // first blink, so a blink only sends the cursor.
    void show_blinking(std::function<hosts::Image(bool cursor_on)> render, bool on, const Rect& cursor);
    void blink(bool on);
    // After the window was exposed or resized: everything again.
    void redraw();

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
    Source shown_source() const;
    void send(const Rect& changed);
    void send_all();
    bool replan();

    SDL_Window* window_ = nullptr;
    std::unique_ptr<PixelSink> sink_;
    const char* path_ = "";
    bool grab_ = false;
    bool no_wm_ = false;  // full screen placed by hand: nobody manages windows
    bool xwayland_ = false;
    KeyLog* log_ = nullptr;
    void* x_display_ = nullptr;  // SDL's own X connection, when on X11
    unsigned long x_window_ = 0;

    bool window_shown_ = false;  // once the first picture is ready
    // the picture at the mode's size
    int width_ = 0, height_ = 0;
    // graphics: the colour numbers and palette shown
    bool graphics_ = false;
    std::vector<std::uint8_t> indices_;
    std::array<std::uint32_t, 16> palette_{};
    // text: the picture in each phase of the cursor, drawn when first needed
    bool blinking_ = false;
    bool cursor_on_ = false;
    std::function<hosts::Image(bool)> render_text_;
    hosts::Image blink_images_[2];  // [0] without the cursor, [1] with it
    Rect blink_rect_;               // the cursor: where they differ

    Scaler scaler_;
    bool planned_ = false;
};

}  // namespace sdlhost
