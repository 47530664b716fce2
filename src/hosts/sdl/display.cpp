#include "hosts/sdl/display.h"

#include "hosts/sdl/layout.h"

namespace sdlhost {

namespace {
constexpr int kWindowWidth = 960, kWindowHeight = 720;

void destroy(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}
}  // namespace

// Whether the renderer just made draws with OpenGL rasterised in software
// (a machine without a graphics driver, a virtual machine).
bool Display::gl_is_emulated() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return false;
    std::string name = info.name;
    if (name.rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* renderer = get_string(kGlRenderer);
    if (!renderer) return false;
    std::string r = reinterpret_cast<const char*>(renderer);
    return r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos ||
           r.find("Software Rasterizer") != std::string::npos;
}

Display::~Display() {
    close();
}

std::string Display::open(bool windowed, bool grab) {
    grab_ = grab && !windowed;
    // A small child's hand must not be able to leave the toy.
    SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, grab_ ? "1" : "0");
    SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");  // present must not wait for the beam

    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (!windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(
        "Tizzymop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight, flags);
    if (!window_) return SDL_GetError();
    SDL_SetWindowMinimumSize(window_, 320, 240);

    for (Uint32 rflags : {Uint32{SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE},
                          Uint32{SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE},
                          Uint32{0}}) {
        renderer_ = SDL_CreateRenderer(window_, -1, rflags);
        if (renderer_) break;
    }
    if (renderer_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && gl_is_emulated()) {
        // OpenGL done on the CPU costs several times what SDL's own software
        // renderer does for these few pictures a second.
        SDL_DestroyRenderer(renderer_);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (!renderer_) {
        std::string why = SDL_GetError();
        close();
        return why;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    max_texture_w_ = info.max_texture_width > 0 ? info.max_texture_width : 16384;
    max_texture_h_ = info.max_texture_height > 0 ? info.max_texture_height : 16384;

    SDL_ShowCursor(SDL_DISABLE);
    SDL_DisableScreenSaver();
    regrab();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return {};
}

void Display::close() {
    release_grab();
    forget_frames();
    destroy(mid_);
    destroy(native_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
}

void Display::regrab() {
    if (!window_ || !grab_) return;
    SDL_SetWindowGrab(window_, SDL_TRUE);
    SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
    SDL_SetWindowMouseGrab(window_, SDL_TRUE);
}

void Display::release_grab() {
    if (!window_) return;
    SDL_SetWindowKeyboardGrab(window_, SDL_FALSE);
    SDL_SetWindowMouseGrab(window_, SDL_FALSE);
    SDL_SetWindowGrab(window_, SDL_FALSE);
}

void Display::show(hosts::Image image) {
    blinking_ = false;
    image_ = std::move(image);
    if (upload()) draw();
}

void Display::show_blinking(hosts::Image cursor_on, hosts::Image cursor_off, bool on) {
    blink_images_[0] = std::move(cursor_off);
    blink_images_[1] = std::move(cursor_on);
    frame_ready_[0] = frame_ready_[1] = false;
    blinking_ = true;
    blink(on);
}

void Display::blink(bool on) {
    cursor_on_ = on;
    const int k = on ? 1 : 0;
    int out_w = 0, out_h = 0;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    if (out_w != frame_w_ || out_h != frame_h_) forget_frames();
    if (!frame_ready_[k]) {
        image_ = blink_images_[k];
        if (!upload()) return;
        if (targets_ && !frames_[k])
            frames_[k] = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, out_w, out_h);
        if (!frames_[k]) return draw();  // no render targets: compose every time
        frame_w_ = out_w;
        frame_h_ = out_h;
        compose(frames_[k]);
        frame_ready_[k] = true;
    }
    SDL_SetTextureScaleMode(frames_[k], SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, frames_[k], nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void Display::forget_frames() {
    destroy(frames_[0]);
    destroy(frames_[1]);
    frame_ready_[0] = frame_ready_[1] = false;
}

void Display::redraw() {
    if (blinking_) {
        forget_frames();
        blink(cursor_on_);
    } else if (!image_.pixels.empty()) {
        draw();
    }
}

void Display::renderer_reset() {
    // The textures went with the device: make them again.
    destroy(mid_);
    destroy(native_);
    forget_frames();
    if (blinking_)
        blink(cursor_on_);
    else if (upload())
        draw();
}

bool Display::upload() {
    if (!renderer_ || image_.width <= 0 || image_.height <= 0) return false;
    if (!native_ || native_w_ != image_.width || native_h_ != image_.height) {
        destroy(native_);
        native_ = SDL_CreateTexture(
            renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, image_.width, image_.height);
        if (!native_) return false;
        native_w_ = image_.width;
        native_h_ = image_.height;
    }
    SDL_UpdateTexture(native_, nullptr, image_.pixels.data(), image_.width * 4);
    return true;
}

// Sharp at any size: whole-pixel enlargement with nearest neighbour past the
// window's size, then a smooth shrink of less than 2:1 to it (a soft edge
// only where two pixels meet, never uneven pixel widths). A window that is
// an exact multiple gets no smoothing at all.
void Display::draw() {
    compose(nullptr);
    SDL_RenderPresent(renderer_);
}

void Display::compose(SDL_Texture* target) {
    if (!native_) return;
    SDL_SetRenderTarget(renderer_, target);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    Layout l = plan_layout(native_w_, native_h_, out_w, out_h);
    const SDL_Rect dest{l.dest.x, l.dest.y, l.dest.w, l.dest.h};
    int big_w = native_w_ * l.scale_x, big_h = native_h_ * l.scale_y;
    bool exact = big_w == dest.w && big_h == dest.h;

    SDL_Texture* source = native_;
    bool fits = big_w <= max_texture_w_ && big_h <= max_texture_h_;
    if (!exact && targets_ && fits && (l.scale_x > 1 || l.scale_y > 1)) {
        if (!mid_ || mid_w_ != big_w || mid_h_ != big_h) {
            destroy(mid_);
            mid_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, big_w, big_h);
            mid_w_ = big_w;
            mid_h_ = big_h;
        }
        if (mid_ && SDL_SetRenderTarget(renderer_, mid_) == 0) {
            SDL_SetTextureScaleMode(native_, SDL_ScaleModeNearest);
            SDL_RenderCopy(renderer_, native_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, target);
            source = mid_;
        }
    }
    // Without render targets, blocky beats blurred.
    bool smooth = source == mid_ || (!exact && l.scale_x == 1 && l.scale_y == 1);
    SDL_SetTextureScaleMode(source, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source, nullptr, &dest);
    SDL_SetRenderTarget(renderer_, nullptr);
}

}  // namespace sdlhost
