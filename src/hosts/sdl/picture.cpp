/*
 * Keeps a copy of the picture last shown, compares each new one with it and sends the sink the
 * rectangle that differs. Graphics and text screens are two exclusive modes, and shown_source
 * picks the pixels of the current one. Small changes go through send; a new size, palette or mode
 * goes through send_all, which also sends the first picture and runs the callbacks around it. The
 * content outlives the sink, so it can be shown again after another attach.
 */
#include "hosts/sdl/picture.h"

#include <algorithm>
#include <cstring>

#include "hosts/sdl/audio.h"

namespace sdlhost {

namespace {

// The rectangle around every row span where now and was differ, telling
// on_span(at, a, b) of each (at: the row's first pixel).
template <typename Pixel, typename OnSpan>
Rect changes(const Pixel* now, const Pixel* was, int width, int height, OnSpan on_span) {
    // Starts inside out, so if no row differs x0 stays above x1 and the result is an empty Rect.
    int x0 = width, x1 = 0, y0 = height, y1 = 0;
    for (int y = 0; y < height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width;
        const Pixel* n = now + at;
        const Pixel* w = was + at;
        // Besides being quick, this skip guarantees a differing pixel in the row, without which
        // the two scans below would run off its ends.
        if (std::memcmp(n, w, static_cast<std::size_t>(width) * sizeof(Pixel)) == 0) continue;
        int a = 0, b = width;
        while (n[a] == w[a]) ++a;
        while (n[b - 1] == w[b - 1]) --b;
        // b is one past the last difference: changes at 2 and 5 give a = 2, b = 6. The row is not
        // read again, so on_span may overwrite was.
        on_span(at, a, b);
        x0 = std::min(x0, a), x1 = std::max(x1, b);
        y0 = std::min(y0, y), y1 = y + 1;
    }
    return x0 < x1 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

}  // namespace

// Sends nothing itself. With sent_ cleared, send() stays quiet until send_all() has put out a
// first picture.
void Picture::attach(std::unique_ptr<PixelSink> sink, std::function<bool()> before_first,
                     std::function<void()> after_first) {
    sink_ = std::move(sink);
    before_first_ = std::move(before_first);
    after_first_ = std::move(after_first);
    sent_ = false;
    planned_ = false;
}

void Picture::detach() {
    sink_.reset();
    before_first_ = nullptr;
    after_first_ = nullptr;
    sent_ = false;
    planned_ = false;
}

void Picture::show_graphics(const host::Screen& s) {
    if (s.width <= 0 || s.height <= 0) return;
    const std::array<std::uint32_t, 16> palette = hosts::palette_pixels(s);
    const std::size_t n = static_cast<std::size_t>(s.width) * s.height;
    // A palette change alters how unchanged colour numbers look, which comparing them would miss,
    // so it counts as a new picture.
    const bool fresh =
        !graphics_ || s.width != width_ || s.height != height_ || palette != palette_ || indices_.size() != n;
    graphics_ = true;
    width_ = s.width;
    height_ = s.height;
    palette_ = palette;
    if (fresh) {
        // Without pixels the new screen is colour 0 throughout.
        indices_.assign(n, 0);
        if (s.pixels) std::memcpy(indices_.data(), s.pixels, n);
        if (blinking_) {
            // The text screen's pictures are not coming back in play.
            blink_images_[0] = {};
            blink_images_[1] = {};
            render_text_ = nullptr;
        }
        blinking_ = false;
        planned_ = false;
        send_all();
        return;
    }
    if (!s.pixels) return;
    // Only the rows that changed are kept, and only their changed span.
    Rect changed = changes(s.pixels, indices_.data(), width_, height_, [&](std::size_t at, int a, int b) {
        std::memcpy(indices_.data() + at + a, s.pixels + at + a, static_cast<std::size_t>(b - a));
    });
    if (changed.w > 0) send(changed);
}

void Picture::show_blinking(std::function<hosts::Image(bool)> render, bool on, const Rect& cursor) {
    hosts::Image image = render(on);
    if (image.width <= 0 || image.height <= 0) return;
    const hosts::Image& before = blink_images_[cursor_on_ ? 1 : 0];
    const bool same =
        blinking_ && image.width == width_ && image.height == height_ && before.pixels.size() == image.pixels.size();
    // Only the rows that differ from what is shown are sent (a new text
    // line is its row).
    const Rect changed =
        same ? changes(image.pixels.data(), before.pixels.data(), width_, height_, [](std::size_t, int, int) {})
             : Rect{};
    // The comparison had to come first, because before refers to one of these two images. The
    // other phase still holds the old text, so it is emptied and blink() draws it anew when
    // needed.
    blink_images_[on ? 1 : 0] = std::move(image);
    blink_images_[on ? 0 : 1] = {};
    render_text_ = std::move(render);
    cursor_on_ = on;
    blink_rect_ = cursor;
    if (!same) {
        if (graphics_) {
            indices_.clear();
            indices_.shrink_to_fit();
        }
        blinking_ = true;
        graphics_ = false;
        width_ = blink_images_[on ? 1 : 0].width;
        height_ = blink_images_[on ? 1 : 0].height;
        planned_ = false;
        send_all();
        return;
    }
    if (changed.w > 0) send(changed);
}

// An image of the wrong size leaves cursor_on_ alone, so shown_source() keeps pointing at the
// phase that fits.
void Picture::blink(bool on) {
    if (!blinking_ || on == cursor_on_) return;
    hosts::Image& image = blink_images_[on ? 1 : 0];
    if (image.pixels.empty() && render_text_) image = render_text_(on);
    if (image.width != width_ || image.height != height_) return;
    cursor_on_ = on;
    if (blink_rect_.w > 0) send(blink_rect_);
}

// The result only points into the stored pixels and must be used before they change.
Source Picture::shown_source() const {
    if (graphics_) return indices_.empty() ? Source{} : Source{indices_.data(), palette_.data()};
    if (!blinking_) return {};
    const hosts::Image& image = blink_images_[cursor_on_ ? 1 : 0];
    return image.pixels.empty() ? Source{} : Source{image.pixels.data()};
}

// Plans the scaling for the window's present size; true when it changed.
bool Picture::replan() {
    if (!sink_) return false;
    // The sink is asked for its size every time, so a resize is noticed even before redraw() is
    // called.
    int w = 0, h = 0;
    sink_->size(w, h);
    if (planned_ && w == scaler_.out_w() && h == scaler_.out_h() && width_ == scaler_.src_w() &&
        height_ == scaler_.src_h())
        return false;
    scaler_.plan(width_, height_, w, h);
    planned_ = true;
    return true;
}

// If the plan changed, the rest of the window is out of place too, so everything is sent instead
// of the one rectangle.
void Picture::send(const Rect& changed) {
    const Source picture = shown_source();
    if (!sink_ || !picture || !sent_) return;
    if (replan()) return send_all();
    const std::int64_t from = log_ ? monotonic_us() : 0;
    const Rect out = scaler_.window_rect(changed);
    sink_->put(scaler_, picture, out);
    sink_->finish();
    if (log_) log_->picture("send", out, monotonic_us() - from);
}

void Picture::send_all() {
    const Source picture = shown_source();
    if (!sink_ || !picture) return;
    // The first picture goes out as soon as the window is mapped, and the
    // keyboard is taken after it.
    const bool first = !sent_;
    if (first) {
        // A refusal leaves sent_ false, so the next send_all() asks again.
        if (before_first_ && !before_first_()) return;
        sent_ = true;
    }
    replan();
    const std::int64_t from = log_ ? monotonic_us() : 0;
    // Read after replan(), which may move it. With dest 800x600 at 100,0 in a 1000x600 window, the
    // side bars are 100 wide, starting at 0 and 900, and the top and bottom ones have no height.
    const Rect& d = scaler_.layout().dest;
    const int w = scaler_.out_w(), h = scaler_.out_h();
    // the black around the picture
    sink_->clear(
        {{0, 0, w, d.y}, {0, d.y + d.h, w, h - d.y - d.h}, {0, d.y, d.x, d.h}, {d.x + d.w, d.y, w - d.x - d.w, d.h}});
    sink_->put(scaler_, picture, d);
    sink_->finish();
    if (log_) log_->picture("all", {0, 0, w, h}, monotonic_us() - from);
    // sent_ is already true by now, so first remembers that this was the opening picture.
    if (first && after_first_) after_first_();
}

// Dropping the plan makes replan() work it out again even at the same size.
void Picture::redraw() {
    planned_ = false;
    send_all();
}

}  // namespace sdlhost
