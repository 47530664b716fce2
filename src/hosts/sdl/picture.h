// What a window shows: a mode's picture, sharp and 4:3, in black, scaled on
// the CPU into a pixel sink, and only what changed is sent (a balloon is a
// few hundred pixels). Knows nothing of the window it draws into.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hosts/common/render.h"
#include "hosts/sdl/key_log.h"
#include "hosts/sdl/pixel_sink.h"
#include "hosts/sdl/scaler.h"
#include "platform/host.h"

namespace sdlhost {

class Picture {
public:
    // The window's pixels; before the first picture is sent, before_first
    // (the window shown), and after it after_first (the keyboard taken).
    // before_first says whether the window can be drawn into yet: if not,
    // the picture waits for redraw() (the window exposed).
    void attach(std::unique_ptr<PixelSink> sink, std::function<bool()> before_first, std::function<void()> after_first);
    void detach();
    bool attached() const { return sink_ != nullptr; }
    // Each picture sent, and how long it took, goes to the key log.
    void set_log(KeyLog* log) { log_ = log; }

    // The graphics screen: colour numbers through the palette.
    void show_graphics(const host::Screen& screen);
    // A text screen: render(on) draws it with the cursor on or off, and
    // cursor is where those differ. Each is drawn once, the second at the
    // first blink, so a blink only sends the cursor.
    void show_blinking(std::function<hosts::Image(bool cursor_on)> render, bool on, const Rect& cursor);
    void blink(bool on);
    // After the window was exposed or resized: everything again.
    void redraw();

private:
    Source shown_source() const;
    void send(const Rect& changed);
    void send_all();
    bool replan();

    std::unique_ptr<PixelSink> sink_;
    std::function<bool()> before_first_;
    std::function<void()> after_first_;
    KeyLog* log_ = nullptr;
    bool sent_ = false;  // the first picture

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
