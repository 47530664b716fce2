// The program's time: timed script keys land on the tick they name, and a
// picture that is slow to show moves no speaker change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless.h"

namespace {

std::vector<std::int32_t> key_ticks(const headless::Result& r) {
    std::vector<std::int32_t> ticks;
    for (const auto& c : r.trace)
        if (c.call == "getch") ticks.push_back(c.tick);
    return ticks;
}

}  // namespace

TEST(TimedKeys, ComeExactlyTheirTicksAfterThePreviousKey) {
    struct Case {
        std::int64_t clock;
        std::string keys;
    } cases[] = {
        {12 * 3600, "xxx<+1>x"},  // the third key lands on the first count of its tick
        {12 * 3600, "xx<+1>x<+1>x<+1>x"},
        {9 * 3600, "x<+5>x<+2>x<+17>x<+1>x"},
        {23 * 3600 + 59 * 60 + 59, "x<+3>x<+1>x<+30>x"},  // across midnight
        {1, "xa<+1>b<+1>c<+1>d<+1>e<+1>f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys + " at " + std::to_string(c.clock));
        headless::Options options;
        options.keys = c.keys;
        options.clock_seconds = c.clock;
        auto ticks = key_ticks(headless::run(options, {}));
        auto items = headless::parse_script(c.keys);
        ASSERT_EQ(ticks.size(), items.size());
        int timed = 0;
        for (std::size_t i = 1; i < items.size(); ++i) {
            if (!items[i].delay_ticks) continue;
            ++timed;
            EXPECT_EQ(ticks[i] - ticks[i - 1], *items[i].delay_ticks) << "key " << i;
        }
        EXPECT_GT(timed, 0);
    }
}

TEST(ProgramTime, ASlowPictureMovesNoSpeakerChange) {
    // Letters, a balloon grown until it pops (burst, rainbow, their tunes),
    // one shrunk until it vanishes; each key typed at its own moment, so only
    // the pictures' cost differs between the runs.
    std::string keys = "<+1>x<+2>g<+3>o";
    for (int i = 0; i < 75; ++i) keys += "<+2><up>";
    keys += "<+400>b";
    for (int i = 0; i < 14; ++i) keys += "<+2><down>";
    keys += "<+400>Q<+2>U";
    headless::Options options;
    options.keys = keys;
    auto quick = headless::run(options, {});
    ASSERT_GT(quick.speaker.size(), 150u);
    for (host::Counts cost : {host::Counts{1200}, host::kCountsPerTick / 10, host::kCountsPerTick / 3}) {
        SCOPED_TRACE(cost);
        options.present_cost = cost;
        auto slow = headless::run(options, {});
        ASSERT_EQ(slow.speaker.size(), quick.speaker.size());
        for (std::size_t i = 0; i < quick.speaker.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(slow.speaker[i].hz, quick.speaker[i].hz);
            EXPECT_EQ(slow.speaker[i].at, quick.speaker[i].at);
        }
    }
}
