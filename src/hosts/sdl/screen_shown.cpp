/*
 * Passes a presented screen on to the picture only when its serial or mode differs from the last
 * one, and has a text screen's cursor redrawn when its phase flips.
 */
#include "hosts/sdl/screen_shown.h"

namespace sdlhost {

void ScreenShown::present(const host::Screen& s, std::int64_t now_us) {
    if (shown_ && s.serial == serial_ && s.graphics == graphics_) return;
    shown_ = true;
    serial_ = s.serial;
    graphics_ = s.graphics;
    if (graphics_) {
        picture_.show_graphics(s);
        return;
    }
    text_ = s;
    std::size_t count = static_cast<std::size_t>(s.columns) * s.rows;
    text_cells_.assign(s.cells, s.cells ? s.cells + count : s.cells);
    // The copied struct still points at the caller's cells; the drawing callback reads text_, so
    // it must point at our own.
    text_.cells = text_cells_.empty() ? nullptr : text_cells_.data();
    cursor_drawn_ = cursor_phase(now_us);
    picture_.show_blinking(
        [this](bool on) { return hosts::render_screen(text_, on); }, cursor_drawn_, hosts::cursor_rect(text_));
}

void ScreenShown::blink(std::int64_t now_us) {
    // After an even number of missed phases nothing needs drawing.
    if (showing_text() && cursor_phase(now_us) != cursor_drawn_) {
        cursor_drawn_ = !cursor_drawn_;
        picture_.blink(cursor_drawn_);
    }
}

}  // namespace sdlhost
