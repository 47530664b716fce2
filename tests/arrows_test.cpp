// The up arrow grows the balloon with a rising note, the down arrow shrinks
// it with a falling one; shrunk to nothing it vanishes in rings and pops.
#include "frame/frame.h"
#include "play_support.h"

using namespace play;

namespace {

// Test code standing in for the key loop, on a balloon set up by hand.
headless::Result arrows_on(int x, int y, int radius, int freq, const std::string& keys) {
    return run_from(kVga480, keys, [=] {
        tizzy::g.x = static_cast<tizzy::dosint>(x);
        tizzy::g.y = static_cast<tizzy::dosint>(y);
        tizzy::g.radius = static_cast<tizzy::dosint>(radius);
        tizzy::g.freq = static_cast<tizzy::dosint>(freq);
        for (;;) tizzy::selectkey();  // until the keys run out
    });
}

}  // namespace

TEST(Arrows, UpAndDownWorkOnTheStartUpBalloonAndAltF1F9AreArrowsToo) {
    struct Case {
        const char* key;
        int pitch, grow;
    } cases[] = {
        {"<up>", 460, 3},
        {"<a-f1>", 460, 3},  // scan 104, "h"
        {"<down>", 420, -5},
        {"<a-f9>", 420, -5},  // scan 112, "p"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto r = run(kVga480, std::string("x") + c.key);
        EXPECT_EQ(pitches(r.trace), std::vector<long long>{c.pitch});
        Placement p(kVga480);  // the start-up balloon: colour 2, 440 Hz
        p.radius += c.grow;
        EXPECT_EQ(balloons(r.trace), std::vector<Drawn>{p.body()});
    }
}

TEST(Arrows, UpRaisesThePitchAndWrapsAbove1024) {
    auto r = run(kVga480, past_intro(repeat("<up>", 33)));
    std::vector<long long> want;
    for (int hz = 460; hz <= 1040; hz += 20) want.push_back(hz);
    for (int hz : {47, 67, 87}) want.push_back(hz);
    EXPECT_EQ(pitches(r.trace), want);

    Placement p(kVga480);
    auto drawn = balloons(r.trace);
    ASSERT_EQ(drawn.size(), 33u);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(drawn[i].yr, p.radius + 3 * (i + 1));
}

TEST(Arrows, DownLowersThePitchAndWrapsBelow27) {
    // a big balloon in the middle, so that 22 down arrows leave it standing
    auto r = arrows_on(320, 240, 300, 440, repeat("<down>", 22));
    std::vector<long long> want;
    for (int hz = 420; hz >= 40; hz -= 20) want.push_back(hz);
    want.push_back(2048);
    want.push_back(2028);
    EXPECT_EQ(pitches(r.trace), want);
    auto drawn = balloons(r.trace);
    ASSERT_EQ(drawn.size(), 22u);
    EXPECT_EQ(drawn.back().yr, 300 - 5 * 22);
    // each shrink clears the screen first
    EXPECT_EQ(named(r.trace, "cleardevice").size(), 22u);
}

TEST(Arrows, PitchWrapsAtTheirExactEdges) {
    struct Case {
        int freq;
        const char* key;
        int heard;
    } cases[] = {
        {1024, "<up>", 1044},
        {1025, "<up>", 47},
        {1040, "<up>", 47},
        {47, "<down>", 27},
        {46, "<down>", 2048},
        {27, "<down>", 2048},
        {2048, "<down>", 2028},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.freq << " " << c.key);
        auto r = arrows_on(320, 240, 100, c.freq, c.key);
        EXPECT_EQ(pitches(r.trace), std::vector<long long>{c.heard});
    }
}

TEST(Arrows, RadiusFiveVanishesRadiusSixShrinksToOne) {
    auto six = arrows_on(320, 240, 6, 440, "<down>");
    EXPECT_EQ(balloons(six.trace), (std::vector<Drawn>{{320, 240, 1, 1, 2}}));
    EXPECT_TRUE(named(six.trace, "circle").empty());

    auto five = arrows_on(320, 240, 5, 440, "<down>");
    auto hum = from(five.trace, "sound", 27);
    ASSERT_FALSE(hum.empty());
    EXPECT_EQ(named(hum, "circle").size(), 5u);
    EXPECT_TRUE(balloons(until(five.trace, "setbkcolor", 1)).empty());  // popped, never drawn
}

// 20 ticks of hum at 27 Hz, then a ring every 10 ticks, 50 Hz higher each,
// in colours 1 to 5, from the centre of the screen; then the giant balloon
// of 80 % of the height pops there.
TEST(Vanish, RingsOnEachScreen) {
    struct Case {
        const Screen* screen;
        int cx, cy;
        std::vector<long long> radii;
        int giant;
    } cases[] = {
        {&kVga480, 320, 240, {48, 119, 190, 261, 332}, 384},
        {&kEga350, 320, 175, {35, 87, 139, 191, 243}, 280},
        {&kVga200, 320, 100, {20, 49, 78, 107, 136}, 160},
        {&kCga200, 160, 100, {20, 49, 78, 107, 136}, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen->name);
        auto r = run(*c.screen, past_intro(downs_to_vanish(*c.screen)));
        auto hum = from(r.trace, "sound", 27);
        ASSERT_FALSE(hum.empty());
        const auto start = hum[0].tick;
        auto rings = until(hum, "setbkcolor", 1);
        auto circles = named(rings, "circle");
        ASSERT_EQ(circles.size(), 5u);
        long long color = -1;
        std::size_t ring = 0;
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const auto& call = rings[i];
            if (call.call == "setcolor") color = arg(call, 0);
            if (call.call != "circle") continue;
            SCOPED_TRACE(testing::Message() << "ring " << ring + 1);
            EXPECT_EQ(args(call), (std::vector<long long>{c.cx, c.cy, c.radii[ring]}));
            EXPECT_EQ(color, static_cast<long long>(ring + 1));
            EXPECT_EQ(call.tick, start + 20 + 10 * static_cast<long long>(ring));
            // the speaker stopped and started again at the new pitch
            ASSERT_GE(i, 3u);
            EXPECT_EQ(rings[i - 3].call, "nosound");
            EXPECT_TRUE(is(rings[i - 2], "sound", 77 + 50 * static_cast<long long>(ring)));
            ++ring;
        }
        // the pop follows after the last ring's ten ticks: rays as long as the giant balloon
        auto pop = from(hum, "setbkcolor", 1);
        ASSERT_FALSE(pop.empty());
        EXPECT_EQ(pop[0].tick, start + 70);
        auto rays = named(pop, "line");
        ASSERT_FALSE(rays.empty());
        EXPECT_EQ(args(*rays[0]), (std::vector<long long>{c.cx, c.cy, c.cx + c.giant, c.cy}));
    }
}

TEST(Vanish, KeysTypedMeanwhileAreDropped) {
    auto r = run(kVga480, past_intro(downs_to_vanish(kVga480) + "<+5>a<+20>b"));
    for (const auto* k : named(r.trace, "getch")) EXPECT_TRUE(k->ret != 'a' && k->ret != 'b');
    std::vector<long long> dropped;
    for (const auto* k : named(r.trace, "bioskey")) dropped.push_back(*k->ret);
    EXPECT_EQ(dropped, (std::vector<long long>{0x1E61, 0x3062}));
    // typed during the hum and during the rings
    auto drops = named(r.trace, "bioskey");
    auto hum = from(r.trace, "sound", 27);
    ASSERT_FALSE(hum.empty());
    EXPECT_LT(drops[0]->tick, hum[0].tick + 20);
    EXPECT_GT(drops[1]->tick, hum[0].tick + 20);
    EXPECT_LT(drops[1]->tick, hum[0].tick + 70);
}
