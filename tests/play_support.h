// Shared by the play tests: runs of the program, the trace read back as
// plain numbers, and a model of the balloon placement built from the rules
// of the toy (a DOS generator of our own, the screen bounds worked out by
// hand), so that the tests can tell where each balloon has to land.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "hosts/headless/headless.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "state/state.h"

namespace play {

using platform::Adapter;
using platform::TraceCall;

// ---------------------------------------------------------------- screens

struct Screen {
    const char* name;
    Adapter adapter;
    std::vector<std::string> args;
    int sx, sy;
    int x05, x95, x90, y05, y95, y90;  // placement bounds
    int xlo, xhi, ylo, yhi;            // start position range
    int stringlength;
    int stringcolor;
    bool fourcolors;
};

// The bounds as worked out for each mode (3 %, 97 %, 90 %, 60 % + 20 %).
inline const Screen kVga480{
    "640x480", Adapter::Vga, {}, 640, 480, 19, 620, 576, 14, 465, 432, 128, 510, 96, 382, 38, 6, false};
inline const Screen kEga350{
    "640x350", Adapter::Ega, {}, 640, 350, 19, 620, 576, 10, 339, 315, 128, 510, 70, 278, 28, 6, false};
inline const Screen kVga200{
    "640x200", Adapter::Vga, {"VGA"}, 640, 200, 19, 620, 576, 5, 193, 180, 128, 510, 40, 158, 16, 6, false};
inline const Screen kCga200{
    "320x200", Adapter::Cga, {}, 320, 200, 9, 310, 288, 5, 193, 180, 64, 254, 40, 158, 16, 2, true};

inline const Screen* const kScreens[] = {&kVga480, &kEga350, &kVga200, &kCga200};

// What a balloon colour number comes out as on the screen.
inline int shown(const Screen& s, int color) {
    return s.fourcolors ? (color > 3 ? 3 : color) : (color & 15);
}

// ------------------------------------------------------------------- runs

inline headless::Result run(const Screen& s, const std::string& keys) {
    headless::Options options;
    options.keys = keys;
    options.adapter = s.adapter;
    return headless::run(options, s.args);
}

// The program's set-up followed by test code in place of the key loop, for
// states a child cannot reach on purpose (a balloon exactly at the centre).
inline headless::Result run_from(const Screen& s, const std::string& keys, const std::function<void()>& body) {
    headless::Options options;
    options.keys = keys;
    options.adapter = s.adapter;
    std::vector<std::string> args{"TIZZYMOP.EXE"};
    args.insert(args.end(), s.args.begin(), s.args.end());
    return headless::run_with(options, args, [&](int argc, char** argv) {
        (void)argc, (void)argv;
        tizzy::g = tizzy::State{};
        tizzy::g.key = s.args.empty() ? 0 : 150;  // the one option the screens use: VGA
        bgi::registerbgidriver(bgi::CGA_driver);
        bgi::registerbgidriver(bgi::EGAVGA_driver);
        bgi::registerbgidriver(bgi::ATT_driver);
        tizzy::intialize();
        body();
    });
}

// Any key leaves the intro: the keys of play come after an "x".
inline std::string past_intro(const std::string& keys) {
    std::string out = "x";
    out += keys;
    return out;
}

inline std::string repeat(const std::string& key, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += key;
    return out;
}

// ------------------------------------------------------------------ trace

inline long long arg(const TraceCall& c, std::size_t i) {
    return std::get<long long>(c.args.at(i));
}

inline std::vector<long long> args(const TraceCall& c) {
    std::vector<long long> out;
    for (std::size_t i = 0; i < c.args.size(); ++i) out.push_back(arg(c, i));
    return out;
}

inline std::vector<const TraceCall*> named(const std::vector<TraceCall>& trace, const std::string& name) {
    std::vector<const TraceCall*> out;
    for (const auto& c : trace)
        if (c.call == name) out.push_back(&c);
    return out;
}

// Whether a call is this one, with this first argument (or key read).
inline bool is(const TraceCall& c, const std::string& name, std::optional<long long> first) {
    if (c.call != name) return false;
    if (!first) return true;
    if (name == "getch") return c.ret == *first;
    return !c.args.empty() && arg(c, 0) == *first;
}

// The calls from the first one matching on (skipping some matches).
inline std::vector<TraceCall> from(const std::vector<TraceCall>& trace, const std::string& name,
                                   std::optional<long long> first = std::nullopt, std::size_t skip = 0) {
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (!is(trace[i], name, first)) continue;
        if (skip-- > 0) continue;
        return {trace.begin() + static_cast<std::ptrdiff_t>(i), trace.end()};
    }
    return {};
}

// The calls before the first one matching.
inline std::vector<TraceCall> until(const std::vector<TraceCall>& trace, const std::string& name,
                                    std::optional<long long> first = std::nullopt) {
    for (std::size_t i = 0; i < trace.size(); ++i)
        if (is(trace[i], name, first)) return {trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(i)};
    return trace;
}

// Play starts once the intro has set the background.
inline std::vector<TraceCall> after_intro(const headless::Result& r) {
    return from(r.trace, "setbkcolor");
}

// The pitches started, in order.
inline std::vector<long long> pitches(const std::vector<TraceCall>& trace) {
    std::vector<long long> out;
    for (const auto* c : named(trace, "sound")) out.push_back(arg(*c, 0));
    return out;
}

// A balloon body as drawn, with the drawing colour in force.
struct Drawn {
    long long x, y, xr, yr, color;
    bool operator==(const Drawn&) const = default;
};

inline std::vector<Drawn> balloons(const std::vector<TraceCall>& trace) {
    std::vector<Drawn> out;
    long long color = -1;
    for (const auto& c : trace) {
        if (c.call == "setcolor") color = arg(c, 0);
        if (c.call == "fillellipse") out.push_back({arg(c, 0), arg(c, 1), arg(c, 2), arg(c, 3), color});
    }
    return out;
}

inline std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    return os << "(" << d.x << "," << d.y << " " << d.xr << "x" << d.yr << " colour " << d.color << ")";
}

// ------------------------------------------------------------------ model

// The DOS generator, seeded the way the program seeds it.
struct DosRand {
    std::uint32_t state;
    explicit DosRand(std::int64_t epoch) : state(static_cast<std::uint32_t>(epoch) & 0xFFFF) {}
    int operator()() {
        state = state * 22695477u + 1u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

inline constexpr std::int64_t kEpoch = headless::kDefaultEpoch;

inline constexpr int kColors16[16] = {14, 1, 2, 3, 4, 5, 2, 2, 8, 9, 10, 11, 12, 13, 14, 15};
inline constexpr int kColors4[16] = {3, 2, 1, 3, 2, 1, 1, 1, 2, 2, 10, 3, 12, 12, 3, 3};

// Which colour entry a key's letter fixes, or -1.
inline int letter_entry(char up) {
    switch (up) {
        case 'B': return 1;
        case 'G': return 2;
        case 'O': return 12;
        case 'P': return 13;
        case 'R': return 4;
        case 'W': return 15;
        case 'Y': return 14;
        default: return -1;
    }
}

// Where the next balloon goes, step by step as the toy describes it.
struct Placement {
    const Screen& s;
    DosRand rand;
    int x = 0, y = 0, radius = 0, color = 2;
    // what happened on the last step
    bool retested[4] = {};  // which of the four re-placements fired
    bool leftlow = false;   // a coordinate re-placed below its 3 % bound

    explicit Placement(const Screen& screen, std::int64_t epoch = kEpoch) : s(screen), rand(epoch) {
        x = rand() % (s.xhi - s.xlo + 1) + s.xlo;
        y = rand() % (s.yhi - s.ylo + 1) + s.ylo;
        radius = rand() % 20 + 10;
    }

    void step(char up) {
        const int* colors = s.fourcolors ? kColors4 : kColors16;
        color = colors[rand() % 16];
        if (rand() % 2 == 1)
            x += rand() % 100 + 40;
        else
            x -= rand() % 100 + 40;
        if (rand() % 2 == 1)
            y += rand() % 100 + 30;
        else
            y = y - rand() % 100 + 30;
        for (bool& r : retested) r = false;
        if (y > s.y95) y = rand() % s.y90 + 10, retested[0] = true;
        if (x > s.x95) x = rand() % s.x90 + 10, retested[1] = true;
        if (y < s.y05) y = rand() % s.y90 + 10, retested[2] = true;
        if (x < s.x05) x = rand() % s.x90 + 10, retested[3] = true;
        leftlow = x < s.x05 || y < s.y05;
        if (int e = letter_entry(up); e >= 0) color = colors[e];
        radius = s.sy < 250 ? rand() % 10 + 5 : rand() % 20 + 10;
    }

    // The body as drawn: width from the pixel shape of the mode.
    Drawn body() const { return {x, y, radius * 4L * s.sx / (5L * s.sy), radius, color}; }
};

}  // namespace play

namespace play {

// Enough down arrows to shrink the start-up balloon to nothing, 5 at a time.
inline std::string downs_to_vanish(const Screen& s) {
    Placement p(s);
    return repeat("<down>", (p.radius - 1) / 5 + 1);
}

}  // namespace play
