// The graphics layer's modes and colours.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/cli.h"
#include "hosts/headless/headless.h"
#include "platform/graphics.h"
#include "platform/pc.h"

namespace {

// Runs BGI drawing code in a headless program and judges the picture it leaves. draw_on registers
// both drivers, which has to come before initgraph, starts the mode, calls draw and then waits in
// getch; the key script takes the shot "s" there, before x ends the wait. Tests read the shot by
// colour number with at() or by shown colour with rgb(), or carry values out through captured
// references. The test of start failures calls run_with itself, because it needs drivers that are
// not registered yet.
headless::Snapshot draw_on(std::int16_t driver, std::int16_t mode, const std::function<void()>& draw) {
    headless::Options options;
    options.keys = "<shot s>x";
    headless::Result r = headless::run_with(options, {"T"}, [&](int, char**) {
        bgi::registerbgidriver(bgi::CGA_driver);
        bgi::registerbgidriver(bgi::EGAVGA_driver);
        bgi::initgraph(&driver, &mode, "");
        draw();
        pc::getch();
    });
    return r.shots.at("s");
}

// Each cast keeps the low byte of the shifted value: 0xAA5500 gives 0xAA, 0x55, 0x00.
host::Rgb rgb(unsigned v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

}  // namespace

TEST(Palette, SixteenColoursAsAnEgaOrVgaShowedThem) {
    // The colours of an IBM EGA/VGA in its default palette; 6 is brown, not dark yellow.
    const unsigned expected[16] = {0x000000,
                                   0x0000AA,
                                   0x00AA00,
                                   0x00AAAA,
                                   0xAA0000,
                                   0xAA00AA,
                                   0xAA5500,
                                   0xAAAAAA,
                                   0x555555,
                                   0x5555FF,
                                   0x55FF55,
                                   0x55FFFF,
                                   0xFF5555,
                                   0xFF55FF,
                                   0xFFFF55,
                                   0xFFFFFF};
    auto shot = draw_on(bgi::VGA, 2, [] {
        // Colour c fills x from c * 10 to c * 10 + 9 and is sampled in the middle. Colour 0 gets
        // no bar: its sample at x = 5 reads the untouched background.
        for (int c = 1; c < 16; ++c) {
            bgi::setfillstyle(bgi::SOLID_FILL, c);
            bgi::bar(c * 10, 0, c * 10 + 9, 9);
        }
    });
    ASSERT_EQ(shot.width, 640);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(shot.rgb(c * 10 + 5, 5), rgb(expected[c])) << c;
}

TEST(Palette, CgaPaletteZeroDrawsColoursAboveThreeAsThree) {
    auto shot = draw_on(bgi::CGA, 0, [] {
        bgi::setbkcolor(7);
        // 7, 10 and 12 tell limiting from masking: their low two bits are 3, 2 and 0, yet all
        // three must come out as colour 3. Colour 0 shows the background set above, light grey.
        const int colours[] = {0, 1, 2, 3, 7, 10, 12};
        for (int i = 0; i < 7; ++i) {
            bgi::setfillstyle(bgi::SOLID_FILL, colours[i]);
            bgi::bar(i * 10, 0, i * 10 + 9, 9);
        }
    });
    ASSERT_EQ(shot.width, 320);
    const unsigned expected[] = {0xAAAAAA, 0x55FF55, 0xFF5555, 0xFFFF55, 0xFFFF55, 0xFFFF55, 0xFFFF55};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(shot.rgb(i * 10 + 5, 5), rgb(expected[i])) << i;
}

TEST(Palette, BackgroundColourRecoloursWhatIsAlreadyDrawn) {
    auto shot = draw_on(bgi::VGA, 2, [] {
        bgi::setbkcolor(7);
        bgi::setfillstyle(bgi::SOLID_FILL, 4);
        bgi::bar(0, 0, 9, 9);
        // Changes the colour after the bar is drawn, with no redrawing. The two calls below must
        // leave 1 in force, so the blue expected at the end covers them as well.
        bgi::setbkcolor(1);
        bgi::setbkcolor(16);  // out of range: ignored
        bgi::setbkcolor(-1);
    });
    EXPECT_EQ(shot.rgb(100, 100), rgb(0x0000AA));
    // The pixel still holds number 0: only the colour shown for 0 has changed, which is why the
    // bar in colour 4 keeps its red.
    EXPECT_EQ(shot.at(100, 100), 0);
    EXPECT_EQ(shot.rgb(5, 5), rgb(0xAA0000));
}

// The largest coordinates are one less than the size, so 639 by 349 means 640 by 350. MCGA answers
// with the CGA driver's name, and EGAMONO has 1 as its highest colour.
TEST(Graphics, ModesReportTheirSizeAndColours) {
    struct Case {
        std::int16_t driver, mode;
        int maxx, maxy, maxcolor;
        const char* name;
    } cases[] = {
        {bgi::CGA, 0, 319, 199, 3, "CGA"},
        {bgi::MCGA, 0, 319, 199, 3, "CGA"},
        {bgi::EGA, 1, 639, 349, 15, "EGAVGA"},
        {bgi::EGA64, 0, 639, 199, 15, "EGAVGA"},
        {bgi::VGA, 0, 639, 199, 15, "EGAVGA"},
        {bgi::VGA, 2, 639, 479, 15, "EGAVGA"},
        {bgi::EGAMONO, 3, 639, 349, 1, "EGAVGA"},
    };
    for (const auto& c : cases) {
        int maxx = 0, maxy = 0, maxcolor = 0;
        std::string name;
        // The getters are called while the mode is up, and the results are compared once the
        // program has ended.
        draw_on(c.driver, c.mode, [&] {
            maxx = bgi::getmaxx();
            maxy = bgi::getmaxy();
            maxcolor = bgi::getmaxcolor();
            name = bgi::getdrivername();
        });
        EXPECT_EQ(maxx, c.maxx) << c.driver << "/" << c.mode;
        EXPECT_EQ(maxy, c.maxy);
        EXPECT_EQ(maxcolor, c.maxcolor);
        EXPECT_EQ(name, c.name);
    }
}

// Only the vertical radius is scaled, by the aspect over 10000, and the fraction is dropped: on
// EGA 100 * 7750 / 10000 = 77.5 gives 77.
TEST(Graphics, CircleFollowsTheAspectOfTheMode) {
    struct Case {
        std::int16_t driver, mode;
        int radius, yradius;
    } cases[] = {
        {bgi::VGA, 2, 100, 100},  // 10000
        {bgi::EGA, 1, 100, 77},   // 7750
        {bgi::VGA, 0, 100, 45},   // 4500
        {bgi::CGA, 0, 60, 49},    // 8333: 49.998 truncated
    };
    for (const auto& c : cases) {
        auto shot = draw_on(c.driver, c.mode, [&] {
            // Colour 3 exists in all four modes, CGA's included.
            bgi::setcolor(3);
            bgi::circle(150, 100, c.radius);
        });
        int top = -1;
        // Walks down the centre column to the first dot of the circle. If none is found top stays
        // -1 and the radius comes out as 101, which matches no case.
        for (int y = 0; y < shot.height && top < 0; ++y)
            if (shot.at(150, y) == 3) top = y;
        EXPECT_EQ(100 - top, c.yradius) << c.driver << "/" << c.mode;
        EXPECT_EQ(shot.at(150 + c.radius, 100), 3);
        // With the lit dot before it, this fixes the horizontal radius exactly, unscaled.
        EXPECT_EQ(shot.at(150 + c.radius + 1, 100), 0);
    }
}

TEST(Graphics, StartFailuresAndTheModeRestoredAfterText) {
    std::int16_t driver = bgi::HERCMONO, mode = 0;
    // Stays -1, and so fails the last check, if the program never gets as far as getmaxy.
    int after_text = -1;
    headless::Options options;
    headless::run_with(options, {"T"}, [&](int, char**) {
        bgi::initgraph(&driver, &mode, "");  // no driver file here
        std::int16_t vga = bgi::VGA, hi = 2;
        bgi::initgraph(&vga, &hi, "");  // not registered, no file either
        EXPECT_EQ(vga, bgi::grFileNotFound);
        // The failed call left its error code in vga, so the driver number has to be set again
        // before the next try.
        vga = bgi::VGA;
        bgi::registerbgidriver(bgi::EGAVGA_driver);
        bgi::initgraph(&vga, &hi, "");
        bgi::restorecrtmode();
        // getgraphmode must still give the mode that was in use before the switch to text. A
        // maximum y of 479 shows that mode 2 came back and not a lower one.
        bgi::setgraphmode(bgi::getgraphmode());
        after_text = bgi::getmaxy();
    });
    EXPECT_EQ(driver, bgi::grFileNotFound);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(after_text, 479);
}

TEST(Graphics, LineStyleAndThickness) {
    auto shot = draw_on(bgi::VGA, 2, [] {
        bgi::setcolor(14);
        bgi::setlinestyle(bgi::DASHED_LINE, 0, bgi::THICK_WIDTH);
        // Both ends are drawn, so x from 10 to 41 is 32 pixels: the solid line must light them
        // all, the dashed one only some.
        bgi::line(10, 20, 41, 20);
        // Thickness stays set until changed, so the second line needs its own style; the empty row
        // 41 shows that it is one pixel thick again.
        bgi::setlinestyle(bgi::SOLID_LINE, 0, bgi::NORM_WIDTH);
        bgi::line(10, 40, 41, 40);
    });
    int dashed = 0, solid = 0;
    for (int x = 0; x < 60; ++x) {
        dashed += shot.at(x, 20) == 14;
        solid += shot.at(x, 40) == 14;
        // Compared over all 60 columns, so the dashes and gaps must line up across the thickness
        // and end at the same place.
        EXPECT_EQ(shot.at(x, 19), shot.at(x, 20)) << x;  // three pixels thick
        EXPECT_EQ(shot.at(x, 41), 0);
    }
    EXPECT_EQ(solid, 32);
    EXPECT_GT(dashed, 8);
    EXPECT_LT(dashed, 32);
}
