// The window and what it shows: a mode's picture, sharp and 4:3, in black.
#pragma once

#include <SDL.h>

#include <string>

#include "hosts/common/render.h"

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

    // Shows this picture now and keeps it for redraws.
    void show(hosts::Image image);
    // A text screen: the picture with the cursor and without. Both are
    // composed once, so a blink only copies a finished frame.
    void show_blinking(hosts::Image cursor_on, hosts::Image cursor_off, bool on);
    void blink(bool on);
    // After the window was exposed, resized or its renderer reset.
    void redraw();
    void renderer_reset();

    // Takes the keyboard again, e.g. after the window got focus back.
    void regrab();
    void release_grab();

private:
    bool gl_is_emulated() const;
    bool upload();
    void draw();
    void compose(SDL_Texture* target);
    void forget_frames();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool targets_ = false;  // the renderer can draw into textures
    int max_texture_w_ = 0, max_texture_h_ = 0;
    bool grab_ = false;
    SDL_Texture* native_ = nullptr;  // the picture at its mode size
    int native_w_ = 0, native_h_ = 0;
    SDL_Texture* mid_ = nullptr;  // blown up by whole pixels
    int mid_w_ = 0, mid_h_ = 0;
    hosts::Image image_;
    // the text screen's two finished frames, at the window's size
    bool blinking_ = false;
    bool cursor_on_ = false;
    hosts::Image blink_images_[2];  // [0] without the cursor, [1] with it
    SDL_Texture* frames_[2] = {nullptr, nullptr};
    bool frame_ready_[2] = {false, false};
    int frame_w_ = 0, frame_h_ = 0;
};

}  // namespace sdlhost
