// The balloon itself: its shape and string, how long its note lasts, when
// the screen is wiped, the pop test and the keys dropped while drawing.
#include "effects/effects.h"
#include "play_support.h"

using namespace play;

namespace {

// Indices of the balloons that came right after a screen clear.
std::vector<int> cleared_before(const std::vector<platform::TraceCall>& trace) {
    std::vector<int> out;
    int balloon = 0;
    bool cleared = false;
    for (const auto& c : trace) {
        if (c.call == "cleardevice") cleared = true;
        if (c.call == "fillellipse") {
            if (cleared) out.push_back(balloon);
            cleared = false;
            ++balloon;
        }
    }
    return out;
}

}  // namespace

TEST(Balloon, WidthFollowsThePixelShapeAndTheStringHangsBelow) {
    for (const Screen* s : kScreens) {
        SCOPED_TRACE(s->name);
        auto r = run(*s, past_intro(repeat("ABGORWY", 20)));
        const auto trace = after_intro(r);
        int seen_worked_value = 0;
        long long fillcolor = -1, color = -1;
        Drawn body{};
        int bars = 0;
        for (const auto& c : trace) {
            if (c.call == "setcolor") color = arg(c, 0);
            if (c.call == "setfillstyle") {
                EXPECT_EQ(arg(c, 0), 1);
                fillcolor = arg(c, 1);
            }
            if (c.call == "fillellipse") {
                body = {arg(c, 0), arg(c, 1), arg(c, 2), arg(c, 3), color};
                EXPECT_NE(color, 6) << "brown is the string's colour";
                // 20 x 0.8 x 640 / 480 = 21.33; 10 x 0.8 x 320 / 200 = 12.8
                if (s == &kVga480 && body.yr == 20) {
                    EXPECT_EQ(body.xr, 21);
                    ++seen_worked_value;
                }
                if (s == &kCga200 && body.yr == 10) {
                    EXPECT_EQ(body.xr, 12);
                    ++seen_worked_value;
                }
                EXPECT_EQ(body.xr, body.yr * 4 * s->sx / (5 * s->sy));
            }
            if (c.call == "bar") {
                ++bars;
                long long ye = body.y + body.yr;
                EXPECT_EQ(args(c), (std::vector<long long>{body.x - 1, ye, body.x + 1, ye + s->stringlength}));
                // never the balloon's own colour
                EXPECT_EQ(fillcolor, body.color == s->stringcolor ? s->stringcolor + 1 : s->stringcolor);
            }
        }
        EXPECT_EQ(bars, 140);
        if (s == &kVga480 || s == &kCga200) {
            EXPECT_GT(seen_worked_value, 0);
        }
    }
}

TEST(Balloon, NoteLastsUntilTheNextTick) {
    headless::Options options;
    auto r = run(kVga480, past_intro(repeat("AZ", 10)));
    const auto trace = after_intro(r);
    const host::Counts start_of_day = options.clock_seconds * host::kCountsPerSecond;
    int notes = 0;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].call != "sound") continue;
        auto off = from({trace.begin() + static_cast<std::ptrdiff_t>(i), trace.end()}, "nosound");
        ASSERT_FALSE(off.empty());
        EXPECT_EQ(off[0].tick, trace[i].tick + 1);
        EXPECT_EQ(off[0].us, host::us_of_counts(platform::start_of_tick(start_of_day, trace[i].tick + 1)));
        ++notes;
    }
    EXPECT_EQ(notes, 20);
}

TEST(Wipe, AfterMoreThanFiftyBalloons) {
    // at start 50 stand before the clear; after a clear made there, 51
    auto r = run(kVga480, past_intro(repeat("A", 160)));
    EXPECT_EQ(cleared_before(after_intro(r)), (std::vector<int>{50, 101, 152}));
}

TEST(Wipe, GrowingIsNotCountedButTheDownArrowStartsAfresh) {
    struct Case {
        std::string keys;
        std::vector<int> cleared;
    } cases[] = {
        // ten grown redraws of the 50th balloon, then the 51st balloon clears
        {repeat("A", 50) + repeat("<up>", 10) + "A", {60}},
        // the down arrow clears; with its own balloon 50 stand before the next clear
        {repeat("A", 5) + "<down>" + repeat("A", 55), {5, 55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        auto r = run(kVga480, past_intro(c.keys));
        EXPECT_EQ(cleared_before(after_intro(r)), c.cleared);
    }
}

TEST(Wipe, FirstBalloonAfterAPopClearsEvenWhenGrown) {
    auto r = run(kVga480, past_intro(downs_to_vanish(kVga480) + "<up>" + repeat("A", 51)));
    auto after_pop = from(r.trace, "setbkcolor", 7, 1);  // the background back after the pop
    ASSERT_FALSE(after_pop.empty());
    EXPECT_EQ(cleared_before(after_pop), (std::vector<int>{0, 51}));

    // the pop left a new balloon ready, stepped from the centre with the
    // pitch and colour of "P"; the up arrow grows it
    Placement p(kVga480);
    p.x = 320, p.y = 240;
    p.step('P');
    p.radius += 3;
    auto drawn = balloons(after_pop);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0], p.body());
    EXPECT_EQ(pitches(after_pop).at(0), 140);
}

// The pop test, just inside and just past each limit of 640 x 480
// (popleft -95, popright 735, popbot -71, poptop 551).
TEST(PopTest, ExactLimits) {
    struct Case {
        int x, y, radius;
        bool pops;
    } cases[] = {
        {320, 240, 310, false},
        {320, 240, 311, true},  // 240 - 311 = -71, 240 + 311 = 551
        {100, 240, 194, false},
        {100, 240, 195, true},  // left
        {540, 240, 194, false},
        {540, 240, 195, true},  // right
        {320, 100, 170, false},
        {320, 100, 171, true},  // top
        {320, 400, 150, false},
        {320, 400, 151, true},  // bottom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " radius " << c.radius);
        auto r = run_from(kVga480, "", [&] {
            tizzy::g.x = static_cast<tizzy::dosint>(c.x);
            tizzy::g.y = static_cast<tizzy::dosint>(c.y);
            tizzy::g.radius = static_cast<tizzy::dosint>(c.radius);
            tizzy::g.color = 2;
            tizzy::drawcircle();
        });
        auto before_pop = until(r.trace, "setbkcolor", 1);
        EXPECT_EQ(before_pop.size() < r.trace.size(), c.pops);
        if (c.pops) {
            EXPECT_TRUE(balloons(before_pop).empty());
        } else {
            EXPECT_EQ(balloons(r.trace), (std::vector<Drawn>{{c.x, c.y, c.radius * 16 / 15, c.radius, 2}}));
        }
    }
}

// Keys typed while a balloon is drawn are dropped, twelve at most.
TEST(Drain, TwelveAtATime) {
    struct Case {
        int waiting;
        std::vector<long long> heard;
    } cases[] = {
        {12, {320}},       // all dropped
        {13, {320, 384}},  // the last one, D, stays and gets its balloon
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waiting);
        // typed with the A, so they wait while the A is drawn
        auto r = run(kVga480, "xA" + repeat("<+0>C", c.waiting - 1) + "<+0>D");
        EXPECT_EQ(pitches(r.trace), c.heard);
        auto dropped = named(r.trace, "bioskey");
        ASSERT_EQ(dropped.size(), 12u);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(dropped[i]->ret, i < c.waiting - 1 ? 0x2E43 : 0x2044);  // C, D
        EXPECT_EQ(balloons(r.trace).size(), c.heard.size());
    }
}
