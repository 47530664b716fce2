// Graphics start by option or detection, the screen metrics and colour schemes.
#include <gtest/gtest.h>

#include <algorithm>

#include "hosts/headless/headless.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "start_support.h"
#include "state/state.h"

using platform::Adapter;
using tizzy::g;

using start::arg;
using start::calls_named;
using start::run;

// Runs the whole program on a simulated PC and then compares the global state g, and
// pc::directvideo, with tables of expected numbers. A run replaces what the one before left in g,
// so the checks have to follow their own run and come before the next. The first tests cover the
// choice of driver and mode, by option or by detection on an adapter; the later ones cover the
// values worked out from the screen size, and the colour and sound tables. A random start position
// can't be compared with one number, so it is sampled over many seeds and held to a range.
TEST(Display, EachOptionOnEachAdapter) {
    struct Case {
        std::vector<std::string> args;
        // direct is the expected pc::directvideo: 1 for the options ending in D, 0 for the plain
        // ones, with the same driver, mode and size for both.
        int driver, mode, width, height, colors, direct;
    } fixed[] = {
        {{"CGAD"}, 1, 0, 320, 200, 4, 1},
        {{"CGA"}, 1, 0, 320, 200, 4, 0},
        {{"VGAD"}, 9, 0, 640, 200, 16, 1},
        {{"VGA"}, 9, 0, 640, 200, 16, 0},
        {{"EGAD"}, 3, 1, 640, 350, 16, 1},
        {{"EGA"}, 3, 1, 640, 350, 16, 0},
    };
    // The table has no adapter column because an option overrides detection: CGA must give 320 x
    // 200 even with Adapter::None, where a run without options ends with -2.
    const Adapter adapters[] = {Adapter::Vga,
                                Adapter::Ega,
                                Adapter::Ega64,
                                Adapter::Cga,
                                Adapter::Mcga,
                                Adapter::Att,
                                Adapter::EgaMono,
                                Adapter::Herc,
                                Adapter::Pc3270,
                                Adapter::None};
    for (auto adapter : adapters) {
        for (const auto& c : fixed) {
            auto r = run(c.args, "", adapter);
            SCOPED_TRACE(std::string(platform::adapter_name(adapter)) + " " + c.args[0]);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(g.graphdriver, c.driver);
            EXPECT_EQ(g.graphmode, c.mode);
            EXPECT_EQ(g.screenx, c.width);
            EXPECT_EQ(g.screeny, c.height);
            EXPECT_EQ(g.maxnumcolors, c.colors);
            EXPECT_EQ(pc::directvideo, c.direct);
        }
    }
}

TEST(Display, DetectionPerAdapter) {
    struct Case {
        Adapter adapter;
        // A failed start leaves its code in driver: -2 and -3 are the BGI errors for no graphics
        // hardware and no driver file. EgaMono differs: the driver is a valid 5, yet the exit
        // status is 10.
        int driver, mode, width, height, colors;
        int status;  // the error exit where the program refuses
    } cases[] = {
        {Adapter::Vga, 9, 2, 640, 480, 16, 0},
        {Adapter::Ibm8514, 9, 2, 640, 480, 16, 0},
        {Adapter::Ega, 3, 1, 640, 350, 16, 0},
        {Adapter::Ega64, 4, 0, 640, 200, 16, 0},
        {Adapter::Cga, 1, 0, 320, 200, 4, 0},
        {Adapter::Att, 1, 0, 320, 200, 4, 0},
        {Adapter::Mcga, 2, 0, 320, 200, 4, 0},
        {Adapter::EgaMono, 5, 3, 0, 0, 0, 10},
        {Adapter::Herc, -3, 0, 0, 0, 0, -3},
        {Adapter::Pc3270, -3, 0, 0, 0, 0, -3},
        {Adapter::None, -2, 0, 0, 0, 0, -2},
    };
    for (const char* option : {"", "DOS"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(platform::adapter_name(c.adapter)) + " " + option);
            // An empty option becomes an empty argument list, not one argument without characters,
            // so the first pass tests a start with no arguments at all.
            auto r = run(*option ? std::vector<std::string>{option} : std::vector<std::string>{}, "", c.adapter);
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(g.graphdriver, c.driver);
            EXPECT_EQ(pc::directvideo, *option ? 0 : 1);
            // In the rows with an error exit the size and colours are only filler, so the checks
            // stop here. The driver and directvideo above count for those rows too.
            if (c.status != 0) continue;
            EXPECT_EQ(g.graphmode, c.mode);
            EXPECT_EQ(g.screenx, c.width);
            EXPECT_EQ(g.screeny, c.height);
            EXPECT_EQ(g.maxnumcolors, c.colors);
        }
    }
}

TEST(Display, DefaultRunStartsGraphicsIn640x480x16) {
    auto r = run({}, "QU");
    auto init = calls_named(r, "initgraph");
    ASSERT_EQ(init.size(), 1u);
    // The traced return value of initgraph is the driver number, 9 for VGA, and its argument 1 is
    // the mode, 2 for 640 x 480.
    EXPECT_EQ(init[0]->ret, 9);
    EXPECT_EQ(arg(*init[0], 1), 2);
    EXPECT_EQ(g.screenx, 640);
    EXPECT_EQ(g.screeny, 480);
    EXPECT_EQ(g.maxnumcolors, 16);
}

TEST(Display, WorkedValuesOfTheDerivedVariables) {
    struct Case {
        std::vector<std::string> args;
        // x05 to y90 are 3, 97 and 90 percent of the screen size, cut to whole numbers: for 480
        // rows 14.4 gives 14, 465.6 gives 465, and 432 is exact. The pop edges lie equally far
        // outside on both sides, as -95 and 640 + 95 = 735.
        int popleft, popright, popbot, poptop, x05, x95, x90, y05, y95, y90, xlo, xhi, ylo, yhi;
        int bowside1, bowtop1;
    } cases[] = {
        {{}, -95, 735, -71, 551, 19, 620, 576, 14, 465, 432, 128, 510, 96, 382, 320, 384},
        {{"EGA"}, -95, 735, -52, 402, 19, 620, 576, 10, 339, 315, 128, 510, 70, 278, 320, 280},
        {{"VGA"}, -95, 735, -29, 229, 19, 620, 576, 5, 193, 180, 128, 510, 40, 158, 320, 160},
        {{"CGA"}, -47, 367, -29, 229, 9, 310, 288, 5, 193, 180, 64, 254, 40, 158, 160, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "640 x 480" : c.args[0]);
        int xmin = 1 << 15, xmax = -1, ymin = 1 << 15, ymax = -1;
        // Many seeds: the start position must stay in its range.
        for (int epoch = 0; epoch < 3000; epoch += 7) {
            headless::Options options;
            // The program seeds its generator with the low 16 bits of the epoch. The 429 epochs
            // tried here all differ in those bits, so no seed comes twice.
            options.epoch = 631152000 + epoch;
            options.keep_trace = false;
            headless::run(options, c.args);
            xmin = std::min<int>(xmin, g.x), xmax = std::max<int>(xmax, g.x);
            ymin = std::min<int>(ymin, g.y), ymax = std::max<int>(ymax, g.y);
        }
        // g now holds the state of the last seed's run; only xmin to ymax sum up all the runs.
        EXPECT_EQ(g.popleft, c.popleft);
        EXPECT_EQ(g.popright, c.popright);
        EXPECT_EQ(g.popbot, c.popbot);
        EXPECT_EQ(g.poptop, c.poptop);
        EXPECT_EQ(g.screenx05, c.x05);
        EXPECT_EQ(g.screenx95, c.x95);
        EXPECT_EQ(g.screenx90, c.x90);
        EXPECT_EQ(g.screeny05, c.y05);
        EXPECT_EQ(g.screeny95, c.y95);
        EXPECT_EQ(g.screeny90, c.y90);
        EXPECT_GE(xmin, c.xlo);
        EXPECT_LE(xmax, c.xhi);
        EXPECT_GE(ymin, c.ylo);
        EXPECT_LE(ymax, c.yhi);
        // The extremes are near the ends of the ranges, not stuck in the middle.
        EXPECT_LT(xmin, c.xlo + 20);
        EXPECT_GT(xmax, c.xhi - 20);
        for (int i = 1; i <= 7; ++i) {
            // The bands count from 1 and shrink by 10 pixels each: at 640 x 480 side 7 is 320 - 60
            // = 260 and top 7 is 384 - 60 = 324.
            EXPECT_EQ(g.bowside[i], c.bowside1 - 10 * (i - 1));
            EXPECT_EQ(g.bowtop[i], c.bowtop1 - 10 * (i - 1));
        }
        EXPECT_EQ(g.note_length, 10);
        EXPECT_GT(10.0 * static_cast<double>(g.rest), 3.0);
    }
}

TEST(Display, ColourSchemes) {
    run({});
    EXPECT_EQ(g.backcolor, 7);
    EXPECT_EQ(g.stringcolor, 6);
    EXPECT_EQ(std::vector<int>(g.bowcolor + 1, g.bowcolor + 8), (std::vector<int>{4, 12, 14, 2, 9, 5, 7}));
    EXPECT_EQ(std::vector<int>(g.popcolor + 1, g.popcolor + 5), (std::vector<int>{4, 14, 3, 5}));
    EXPECT_EQ(std::vector<int>(g.bowsound + 1, g.bowsound + 8), (std::vector<int>{341, 341, 320, 320, 288, 288, 256}));
    run({"CGA"});
    EXPECT_EQ(g.stringcolor, 2);
    // Unlike the bow tables, this one is read from entry 0. Entries such as 10 and 12 go beyond
    // the four colours of the screen; shown() in play_support.h counts numbers above 3 as colour
    // 3.
    EXPECT_EQ(std::vector<int>(g.balloncolors, g.balloncolors + 16),
              (std::vector<int>{3, 2, 1, 3, 2, 1, 1, 1, 2, 2, 10, 3, 12, 12, 3, 3}));
    EXPECT_EQ(std::vector<int>(g.bowcolor + 1, g.bowcolor + 8), (std::vector<int>{1, 2, 3, 1, 2, 3, 7}));
}
