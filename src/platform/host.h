// The one interface a machine provides to the platform. The SDL host is a real
// window, speaker and keyboard; the headless host runs on a virtual clock.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "platform/xprec.h"

namespace host {

// Time as the PC's own timer counts it: 1193182 counts a second, 65536 to
// a BIOS tick, so a whole number of ticks is exact. Hosts round to their
// own clocks only where they meet them.
using Counts = std::int64_t;
inline constexpr Counts kCountsPerSecond = 1193182;
inline constexpr Counts kCountsPerTick = 65536;
inline constexpr Counts kNoDeadline = std::numeric_limits<Counts>::max();

// Microseconds, rounded down or up, and the count that holds a microsecond.
constexpr std::int64_t us_of_counts(Counts counts) {
    return static_cast<std::int64_t>(static_cast<xp::i128>(counts) * 1'000'000 / kCountsPerSecond);
}
constexpr std::int64_t us_of_counts_up(Counts counts) {
    return static_cast<std::int64_t>((static_cast<xp::i128>(counts) * 1'000'000 + kCountsPerSecond - 1) /
                                     kCountsPerSecond);
}
constexpr Counts counts_of_us(std::int64_t us) {
    return static_cast<Counts>(static_cast<xp::i128>(us) * kCountsPerSecond / 1'000'000);
}

// A keystroke as the BIOS stores it in its type-ahead buffer.
struct Keystroke {
    std::uint8_t scan = 0;
    std::uint8_t ascii = 0;
    std::uint16_t word() const { return static_cast<std::uint16_t>(scan << 8 | ascii); }
};

struct Input {
    enum class Kind { Key, Quit } kind = Kind::Key;
    Keystroke key;
    Counts at = -1;  // when it arrived, where the host knows; -1: just now
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The EGA's sixteen colours, which a VGA's default DAC holds too: graphics
// palettes start from them and text attributes show them.
// clang-format off
inline constexpr std::array<Rgb, 16> kEgaColors = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

// What the monitor shows: the graphics framebuffer (colour numbers, shown
// through the palette) or the text buffer. Pointers stay valid until the
// next platform call.
struct Screen {
    bool graphics = false;
    // graphics
    int width = 0, height = 0;
    const std::uint8_t* pixels = nullptr;
    std::array<Rgb, 16> palette{};
    // text: cells are character | attribute << 8, row after row
    int columns = 80, rows = 25;
    const std::uint16_t* cells = nullptr;
    int cursor_column = 0, cursor_row = 0;
    // bumped on every change, so a host can skip unchanged frames
    std::uint64_t serial = 0;
};

struct ClockStart {
    Counts time_of_day = 0;          // since local midnight
    std::int64_t epoch_seconds = 0;  // what time() gives at start
};

class Host {
public:
    virtual ~Host() = default;

    // Monotonic time since the machine started.
    virtual Counts now() = 0;
    virtual ClockStart clock_start() = 0;

    // Block until the deadline passes or input arrives, whichever is first.
    // With kNoDeadline the caller is waiting for a key.
    virtual void wait_until(Counts deadline) = 0;

    // The next pending input event, in arrival order; false when none.
    virtual bool next_input(Input& out) = 0;

    // Show this picture. Called when the platform is about to block and the
    // picture changed, and otherwise at most about once a display refresh.
    virtual void present(const Screen& screen) = 0;

    // Square wave at hz from the moment at on; 0 is silence. at is the
    // program's own time of the change: never later than now(), and earlier
    // only by what presenting cost the program, so a host plays every change
    // at the same fixed delay after at and a slow frame moves no note.
    virtual void speaker(double hz, Counts at) = 0;
};

}  // namespace host
