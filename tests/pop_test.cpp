// A pop: the blue screen, the burst of rays with its tune, the rainbow with
// its tune, and the background back. The giant balloon after a vanish pops
// at a known place and size, so it shows every part exactly.
#include <cmath>

#include "effects/effects.h"
#include "play_support.h"

using namespace play;

namespace {

struct PopCase {
    const Screen* screen;
    int cx, cy, giant;  // the giant balloon
    int popcolor[5];    // entries 1 to 4
    int bowcolor[8];    // entries 1 to 7
};

constexpr int kBowSound[8] = {0, 341, 341, 320, 320, 288, 288, 256};

const PopCase kPops[] = {
    {&kVga480, 320, 240, 384, {0, 4, 14, 3, 5}, {0, 4, 12, 14, 2, 9, 5, 7}},
    {&kCga200, 160, 100, 160, {0, 2, 3, 2, 3}, {0, 1, 2, 3, 1, 2, 3, 7}},
};

// The pop of the giant balloon: from the blue background to the grey one.
std::vector<platform::TraceCall> giant_pop(const PopCase& c, headless::Result* result = nullptr) {
    auto r = run(*c.screen, past_intro(downs_to_vanish(*c.screen)));
    auto blue = from(r.trace, "setbkcolor", 1);
    auto pop = until(blue, "setbkcolor", 7);
    auto grey = from(blue, "setbkcolor", 7);
    if (!grey.empty()) pop.push_back(grey[0]);
    if (result) *result = std::move(r);
    return pop;
}

}  // namespace

TEST(Burst, TwelveSetsOfFourDashedRaysInCyclingColours) {
    // popcolor entries pass by pass: 1 2 3 4, the 5th keeps 4, and round again
    const int entry[12] = {1, 2, 3, 4, 4, 1, 2, 3, 4, 4, 1, 2};
    for (const auto& c : kPops) {
        SCOPED_TRACE(c.screen->name);
        auto pop = giant_pop(c);
        ASSERT_GE(pop.size(), 4u);
        EXPECT_EQ(pop[1].call, "nosound");  // the key's tone stops first
        EXPECT_EQ(pop[2].call, "cleardevice");
        EXPECT_EQ(args(pop[3]), (std::vector<long long>{3, 0, 3}));  // dashed, thick

        std::vector<std::vector<long long>> rays, want;
        std::vector<long long> colors, want_colors;
        long long color = -1;
        for (const auto& call : until(pop, "fillellipse")) {
            if (call.call == "setcolor") color = arg(call, 0);
            if (call.call == "line") rays.push_back(args(call)), colors.push_back(color);
        }
        for (int pass = 0; pass < 12; ++pass) {
            long double angle = 5.0L * pass;
            long long dy = static_cast<long long>(std::sin(angle) * c.giant);
            long long dx = static_cast<long long>(std::cos(angle) * c.giant);
            for (auto [sx, sy] : {std::pair{1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
                want.push_back({c.cx, c.cy, c.cx + sx * dx, c.cy + sy * dy});
                want_colors.push_back(c.popcolor[entry[pass]]);
            }
        }
        EXPECT_EQ(rays, want);
        EXPECT_EQ(colors, want_colors);
        // the first pass, at angle 0, is two horizontal rays, each drawn twice
        ASSERT_EQ(rays.size(), 48u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rays[i], (std::vector<long long>{c.cx, c.cy, c.cx + (i % 2 ? -1 : 1) * c.giant, c.cy}));
    }
}

TEST(Rainbow, SevenBandsFromTheBottomEdge) {
    for (const auto& c : kPops) {
        const Screen& s = *c.screen;
        SCOPED_TRACE(s.name);
        auto pop = giant_pop(c);
        auto bow = from(pop, "setfillstyle");
        int band = 0;
        for (std::size_t i = 0; i < bow.size(); ++i) {
            if (bow[i].call != "fillellipse") continue;
            ++band;
            SCOPED_TRACE(testing::Message() << "band " << band);
            // solid in the band colour, solid thin lines again, then the note
            ASSERT_GE(i, 4u);
            EXPECT_TRUE(is(bow[i - 4], "setfillstyle", 1));
            EXPECT_EQ(args(bow[i - 4]), (std::vector<long long>{1, c.bowcolor[band]}));
            EXPECT_TRUE(is(bow[i - 3], "setcolor", c.bowcolor[band]));
            EXPECT_EQ(bow[i - 2].call, "setlinestyle");
            EXPECT_EQ(args(bow[i - 2]), (std::vector<long long>{0, 0, 1}));
            EXPECT_TRUE(is(bow[i - 1], "sound", kBowSound[band]));
            long long side = s.sx / 2 - 10 * (band - 1), top = s.sy * 4 / 5 - 10 * (band - 1);
            EXPECT_EQ(args(bow[i]), (std::vector<long long>{s.sx / 2, s.sy, side, top}));
        }
        EXPECT_EQ(band, 7);
    }
}

TEST(Rainbow, OuterBandsOn640x480And320x200) {
    // as worked out by hand: 320 by 384 and 160 by 160 at the bottom middle
    auto big = balloons(giant_pop(kPops[0]));
    auto small = balloons(giant_pop(kPops[1]));
    ASSERT_EQ(big.size(), 7u);
    ASSERT_EQ(small.size(), 7u);
    EXPECT_EQ(big[0], (Drawn{320, 480, 320, 384, 4}));
    EXPECT_EQ(big[6], (Drawn{320, 480, 260, 324, 7}));
    EXPECT_EQ(small[0], (Drawn{160, 200, 160, 160, 1}));
    EXPECT_EQ(small[6], (Drawn{160, 200, 100, 100, 7}));
}

// 256 256 384 384 427 427, ten ticks each with three-tick rests, 384 for
// twenty and a rest; then the bands' 341 341 320 320 288 288 256 the same
// way and fifty ticks to look at it before the background comes back.
TEST(PopTune, NotesAndRestsToTheTick) {
    struct Step {
        int tick;
        long long hz;  // 0: silence
    };
    std::vector<Step> want;
    int t = 0;
    for (int hz : {256, 256, 384, 384, 427, 427}) want.push_back({t, hz}), want.push_back({t + 10, 0}), t += 13;
    want.push_back({t, 384}), want.push_back({t + 20, 0}), t += 23;
    for (int hz : {341, 341, 320, 320, 288, 288, 256}) want.push_back({t, hz}), want.push_back({t + 10, 0}), t += 13;
    const int back = t + 50;

    for (const auto& c : kPops) {
        SCOPED_TRACE(c.screen->name);
        auto pop = giant_pop(c);
        auto tune = from(pop, "sound");
        ASSERT_FALSE(tune.empty());
        const int start = tune[0].tick;
        std::vector<std::pair<int, long long>> heard, wanted;
        for (const auto& call : tune) {
            if (call.call == "sound") heard.push_back({call.tick - start, arg(call, 0)});
            if (call.call == "nosound") heard.push_back({call.tick - start, 0});
        }
        for (const auto& w : want) wanted.push_back({w.tick, w.hz});
        EXPECT_EQ(heard, wanted);
        ASSERT_TRUE(is(pop.back(), "setbkcolor", 7));
        EXPECT_EQ(pop.back().tick - start, back);
    }
}

TEST(Rainbow, FinishedPicture) {
    for (const auto& c : kPops) {
        const Screen& s = *c.screen;
        SCOPED_TRACE(s.name);
        headless::Result r;
        giant_pop(c, &r);
        const auto& screen = r.last_screen;
        ASSERT_TRUE(screen.graphics);
        // the background is grey again, and so is the inside of the arch
        EXPECT_EQ(screen.palette[0], (host::Rgb{0xAA, 0xAA, 0xAA}));
        const int bottom = s.sy - 1;
        for (int band = 1; band <= 7; ++band) {
            SCOPED_TRACE(testing::Message() << "band " << band);
            int side = s.sx / 2 - 10 * (band - 1), top = s.sy * 4 / 5 - 10 * (band - 1);
            int want = shown(s, c.bowcolor[band]);
            // five pixels inside its edge, five outside the next band's
            EXPECT_EQ(screen.at(s.sx / 2 - side + 5, bottom), want);
            EXPECT_EQ(screen.at(s.sx / 2 + side - 5, bottom), want);
            EXPECT_EQ(screen.at(s.sx / 2, s.sy - top + 5), want);
        }
        EXPECT_EQ(screen.at(s.sx / 2, bottom), shown(s, 7));
    }
}

TEST(Pop, LeavesTheNextBalloonToCreatenote) {
    auto r = run_from(kVga480, "", [] {
        tizzy::g.x = 200, tizzy::g.y = 150, tizzy::g.radius = 90, tizzy::g.flag = 1;
        tizzy::drawpop();
    });
    EXPECT_EQ(tizzy::g.flag, 0);
    EXPECT_EQ(tizzy::g.popflag, 1);
    EXPECT_EQ(tizzy::g.radius, 20);
    // rays from where the balloon was, as long as it was
    auto rays = named(r.trace, "line");
    ASSERT_EQ(rays.size(), 48u);
    EXPECT_EQ(args(*rays[0]), (std::vector<long long>{200, 150, 290, 150}));
    // the line style stays dashed and thick for the rainbow to put back
    auto styles = named(r.trace, "setlinestyle");
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(args(*styles[0]), (std::vector<long long>{3, 0, 3}));
}
