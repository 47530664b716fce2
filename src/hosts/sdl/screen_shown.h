// What the monitor shows and when it changes: the program's screen as last
// presented (unchanged ones skipped), and the text cursor's blink on the
// host's clock, drawn through a Picture.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/common/host_rules.h"
#include "hosts/sdl/picture.h"
#include "platform/host.h"

namespace sdlhost {

class ScreenShown {
public:
    explicit ScreenShown(Picture& picture) : picture_(picture) {}

    // now_us: the host's own time, which the blink follows.
    void present(const host::Screen& s, std::int64_t now_us);
    // The cursor as it should be at now_us.
    void blink(std::int64_t now_us);
    bool shown() const { return shown_; }
    bool showing_text() const { return shown_ && !graphics_; }
    // When the cursor changes next after t.
    static std::int64_t next_blink(std::int64_t t) { return (t / hosts::kBlinkUs + 1) * hosts::kBlinkUs; }

private:
    static bool cursor_phase(std::int64_t t) { return (t / hosts::kBlinkUs) % 2 == 0; }

    Picture& picture_;
    bool shown_ = false;
    bool graphics_ = false;
    std::uint64_t serial_ = 0;
    host::Screen text_;  // cells point into text_cells_
    std::vector<std::uint16_t> text_cells_;
    bool cursor_drawn_ = false;
};

}  // namespace sdlhost
