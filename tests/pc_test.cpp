// The PC services under the program: generator, clock, keyboard, speaker.
#include <gtest/gtest.h>

#include <algorithm>

#include "hosts/headless/headless.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "state/state.h"

using platform::Adapter;
using tizzy::g;

namespace {

// Runs small pieces of code on the simulated PC in place of the program and checks the services
// they call against arithmetic done by hand. A piece leaves its results in captured local
// variables, which are compared after run_code returns, in some tests along with the end time or
// the speaker changes of the run. Time is simulated and keys come from a script, so long waits can
// be tested. The last test runs the whole program instead.
headless::Result run_code(const std::function<void()>& code, std::string keys = "", std::int64_t clock = 9 * 3600) {
    headless::Options options;
    options.keys = std::move(keys);
    options.clock_seconds = clock;
    return headless::run_with(options, {"T"}, [&](int, char**) { code(); });
}

}  // namespace

TEST(Generator, SequenceFromKnownSeeds) {
    // Worked out by hand from state * 22695477 + 1, bits 16 to 30.
    struct Case {
        unsigned seed;
        std::vector<int> values;
    } cases[] = {
        {1, {346, 130, 10982, 1090, 11656, 7117}},
        {0x1234, {8151, 11177, 8835, 19970, 20207, 27819}},
        {0x11234, {8151, 11177, 8835, 19970, 20207, 27819}},  // only 16 bits of the seed count
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        run_code([&] {
            pc::srand(c.seed);
            // With seed 1 the state becomes 22695477 + 1 = 22695478, and shifting out the low 16
            // bits leaves 346, the first value.
            for (std::size_t i = 0; i < c.values.size(); ++i) got.push_back(pc::rand());
        });
        EXPECT_EQ(got, c.values);
    }
}

TEST(Clock, TicksSinceMidnightAtTheRightRate) {
    std::int32_t first = 0, after = 0;
    auto r = run_code(
        [&] {
            first = pc::biostime(0, 0);
            std::int32_t end = first + 182;
            while (pc::biostime(0, 0) < end) {
            }
            after = pc::biostime(0, 0);
        },
        "",
        12 * 3600);
    // Noon is 43200 s, or about 786521.3 ticks, which the cast cuts to 786521.
    EXPECT_EQ(first, static_cast<std::int32_t>(12 * 3600 * 1193182.0 / 65536));
    EXPECT_EQ(after, first + 182);
    // 182 ticks are ten seconds.
    EXPECT_NEAR(host::us_of_counts(r.end) / 1e6, 182 / 18.2065, 0.06);
}

TEST(Clock, AWaitAcrossMidnightEndsAfterItsLength) {
    std::int32_t start = 0, after = 0;
    auto r = run_code(
        [&] {
            start = pc::biostime(0, 0);
            std::int32_t end = start + 40;
            while (pc::biostime(0, 0) < end) {
            }
            after = pc::biostime(0, 0);
        },
        "",
        23 * 3600 + 59 * 60 + 59);
    EXPECT_LT(start, platform::kTicksPerDay);
    // The wait starts about 18 ticks before midnight, so the count has to keep rising past the
    // day's total. If it went back to 0, the loop would wait almost another day.
    EXPECT_EQ(after, start + 40);
    EXPECT_NEAR(host::us_of_counts(r.end) / 1e6, 40 / 18.2065, 0.06);
}

TEST(Keyboard, TypeAheadBufferHoldsFifteen) {
    for (int typed : {14, 15, 16, 20}) {
        int waiting = 0;
        std::string keys;
        for (int i = 0; i < typed; ++i) keys += "<+0>a";
        run_code(
            [&] {
                std::int32_t end = pc::biostime(0, 0) + 5;
                while (pc::biostime(0, 0) < end) {
                }
                while (pc::bioskey(1)) {
                    // bioskey(1) only looks at the key and leaves it in the buffer; without this
                    // read the loop would never end.
                    pc::bioskey(0);
                    ++waiting;
                }
            },
            keys);
        EXPECT_EQ(waiting, std::min(typed, 15)) << typed;
    }
}

TEST(Keyboard, ExtendedKeysComeAsZeroThenScanCode) {
    std::vector<int> got;
    run_code(
        [&] {
            // Seven keys make ten reads: the up arrow, F11 and Alt+Q take two each, the other four
            // take one.
            for (int i = 0; i < 10; ++i) got.push_back(pc::getch());
        },
        "<up>a<f11><a-q><c-a><s-a><s-1>");
    EXPECT_EQ(got, (std::vector<int>{0, 72, 'a', 0, 133, 0, 16, 1, 'A', '!'}));
}

TEST(Keyboard, KbhitSeesAPendingScanCode) {
    int before = -1, pending = -1;
    run_code(
        [&] {
            pc::getch();
            // The first getch returned only the 0, so the scan code still waits and must count as
            // a key.
            pending = pc::kbhit();
            pc::getch();
            before = pc::kbhit();
        },
        "<down>");
    EXPECT_EQ(pending, 1);
    EXPECT_EQ(before, 0);
}

TEST(Speaker, PitchIsWhatTheTimerGives) {
    auto r = run_code([] {
        pc::sound(18);  // too low for the timer: ignored
        pc::sound(440);
        pc::sound(3413);
        pc::nosound();
    });
    // 18 Hz would need a divisor of 66287, more than the timer's 16 bits hold, so four calls leave
    // three changes. Divisors are cut, not rounded: 1193182 / 3413 = 349.6 gives 349.
    ASSERT_EQ(r.speaker.size(), 3u);
    EXPECT_DOUBLE_EQ(r.speaker[0].hz, 1193182.0 / 2711);  // 1193182 / 440 = 2711.77
    EXPECT_DOUBLE_EQ(r.speaker[1].hz, 1193182.0 / 349);
    EXPECT_EQ(r.speaker[2].hz, 0);
}

TEST(Clock, YearsOfScriptedPausesStillEnd) {
    // Each pause is a bit over a year of ticks; the sleeps must still find the next tick.
    headless::Options options;
    options.keys = "a<+999999999>bQU";
    auto r = headless::run(options, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(r.end, 999999999LL * host::kCountsPerTick);
    // One such pause is accepted, but two in the same script are refused with an exception.
    options.keys = "a<+999999999>b<+999999999>cQU";
    EXPECT_THROW(headless::run(options, {}), std::invalid_argument);
}
