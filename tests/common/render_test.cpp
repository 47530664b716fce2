// What the monitor shows for a screen: font cells, the 9th dot, the cursor,
// the palette.
#include "hosts/common/render.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Renders made-up screens with hosts::render_screen and reads the resulting pixels back as
// 0xRRGGBB numbers. Text tests fill a TextScreen, take a host::Screen from it and, where needed,
// set the cursor on that copy; the graphics test fills a framebuffer and palette instead. The
// second argument of render_screen is the cursor's blink phase, so the cursor tests render one
// screen twice and compare the images. The screen only points at its cells or pixels, so their
// vectors must stay alive and unresized until rendering is done.
constexpr std::uint32_t kBlack = 0x000000, kGrey = 0xAAAAAA;

// Starts blank: 0x0720 is a space (0x20) in the low byte under attribute 0x07, grey on black, so
// any lit pixel comes from what a test adds.
struct TextScreen {
    std::vector<std::uint16_t> cells = std::vector<std::uint16_t>(80 * 25, 0x0720);
    host::Screen screen() const {
        host::Screen s;
        s.cells = cells.data();
        return s;
    }
    // The attribute goes in the high byte: 'A' with 0x1E is stored as 0x1E41. The index is not
    // checked, so column must stay below 80 and row below 25; (5, 3) lands on cell 245.
    void put(int column, int row, unsigned char ch, int attr = 0x07) {
        cells[static_cast<std::size_t>(row) * 80 + column] = static_cast<std::uint16_t>(ch | attr << 8);
    }
};

TEST(RenderScreen, TextIsNineBySixteenCellsOnSevenTwentyByFourHundred) {
    TextScreen text;
    hosts::Image image = hosts::render_screen(text.screen(), false);
    EXPECT_EQ(image.width, 720);
    EXPECT_EQ(image.height, 400);
    EXPECT_EQ(image.pixels.size(), 720u * 400u);
}

TEST(RenderScreen, DrawsTheLetterAInItsCell) {
    TextScreen text;
    text.put(5, 3, 'A');
    text.put(6, 3, 'A', 0x1E);  // yellow on blue
    hosts::Image image = hosts::render_screen(text.screen(), false);
    // Column 5, row 3 begins at pixel (45, 48); the second A begins nine pixels further right, at
    // 54.
    const int x0 = 5 * 9, y0 = 3 * 16;
    // The VGA 'A': an apex on row 2, the bar across row 7, legs down to row 11.
    struct Dot {
        int x, y;
        bool lit;
    };
    // The dark dots count as much as the lit ones: they catch a glyph that is shifted or filled
    // in. x = 8 is the ninth column, dark here even on the row of the bar.
    const Dot dots[] = {
        {3, 2, true},
        {2, 2, false},
        {4, 2, false},
        {0, 5, true},
        {1, 5, true},
        {3, 5, false},
        {0, 7, true},
        {3, 7, true},
        {6, 7, true},
        {7, 7, false},
        {0, 11, true},
        {6, 11, true},
        {3, 11, false},
        {0, 12, false},
        {0, 1, false},
        {8, 7, false},
    };
    for (const Dot& d : dots) {
        EXPECT_EQ(image.at(x0 + d.x, y0 + d.y), d.lit ? kGrey : kBlack) << d.x << "," << d.y;
        // Attribute 0x1E splits into foreground 14, yellow, and background 1, blue, so the same
        // dots must show in the neighbour's own colours.
        EXPECT_EQ(image.at(x0 + 9 + d.x, y0 + d.y), d.lit ? 0xFFFF55u : 0x0000AAu) << d.x << "," << d.y;
    }
}

TEST(RenderScreen, NinthColumnRepeatsTheEighthOnlyForLineDrawing) {
    struct Case {
        unsigned char ch;
        bool repeats;
    };
    // 0xC0 and 0xDF are the two ends of the range that repeats. 0xB1 and 0x08 lie outside it yet
    // have lit dots in the eighth column, so a dark ninth column there is a real result.
    const Case cases[] = {
        {0xC0, true},
        {0xC4, true},
        {0xC5, true},
        {0xDB, true},
        {0xDF, true},
        {0xB1, false},
        {0x08, false},
    };
    for (const Case& c : cases) {
        TextScreen text;
        text.put(10, 10, c.ch);
        hosts::Image image = hosts::render_screen(text.screen(), false);
        bool any_eighth = false;
        for (int y = 0; y < 16; ++y) {
            std::uint32_t eighth = image.at(10 * 9 + 7, 10 * 16 + y);
            std::uint32_t ninth = image.at(10 * 9 + 8, 10 * 16 + y);
            any_eighth |= eighth == kGrey;
            EXPECT_EQ(ninth, c.repeats ? eighth : kBlack) << std::hex << int(c.ch) << " row " << y;
        }
        EXPECT_TRUE(any_eighth) << std::hex << int(c.ch);  // else the case shows nothing
    }
}

TEST(RenderScreen, CursorIsAnUnderlineWhereTheNextCharacterGoes) {
    TextScreen text;
    host::Screen s = text.screen();
    s.cursor_column = 12;
    s.cursor_row = 4;
    hosts::Image on = hosts::render_screen(s, true);
    hosts::Image off = hosts::render_screen(s, false);
    const int x0 = 12 * 9, y0 = 4 * 16;
    for (int y = 0; y < 16; ++y) {
        // The cell under the cursor holds a space, so the cursor is the only thing that can light
        // it: the last two of its 16 rows, in the cell's grey foreground.
        bool line = y >= 14;
        EXPECT_EQ(on.at(x0, y0 + y), line ? kGrey : kBlack) << y;
        EXPECT_EQ(on.at(x0 + 7, y0 + y), line ? kGrey : kBlack) << y;
        EXPECT_EQ(off.at(x0, y0 + y), kBlack) << y;
    }
    EXPECT_EQ(on.at(x0 - 1, y0 + 15), kBlack);  // only its own cell
    EXPECT_EQ(on.at(x0 + 9, y0 + 15), kBlack);
    int lit_on = 0, lit_off = 0;
    for (std::size_t i = 0; i < on.pixels.size(); ++i) {
        lit_on += on.pixels[i] != kBlack;
        lit_off += off.pixels[i] != kBlack;
    }
    // Two rows of eight dots, 16 in all: the cell's ninth column stays dark. Since the whole image
    // is counted, a stray dot anywhere else would fail here too.
    EXPECT_EQ(lit_on - lit_off, 2 * 8);
}

// A blink sends only the cursor's rectangle: everything the two phases
// differ in must lie inside it, wherever the cursor is and whatever it is over.
TEST(RenderScreen, TheTwoBlinkPhasesDifferOnlyInTheCursorRect) {
    struct Case {
        int column, row;
        unsigned char under;  // the character the cursor is over
        bool lit;             // whether the phases differ at all
    };
    // The first and last cells try the edges of the screen, and 0xC4 a character that fills the
    // ninth column. Row 25 is one below the last row, where the cursor is hidden.
    const Case cases[] = {
        {0, 0, ' ', true},
        {79, 24, ' ', true},
        {40, 12, 0xC4, true},
        {3, 7, 'g', true},
        {0, 25, ' ', false},
    };
    for (const Case& c : cases) {
        TextScreen text;
        // Row 25 has no cell to write: its index, 2000, is just past the end of the vector.
        if (c.row < 25) text.put(c.column, c.row, c.under);
        host::Screen s = text.screen();
        s.cursor_column = c.column;
        s.cursor_row = c.row;
        hosts::Image on = hosts::render_screen(s, true), off = hosts::render_screen(s, false);
        const hosts::Rect r = hosts::cursor_rect(s);
        int differ = 0;
        for (int y = 0; y < on.height; ++y) {
            for (int x = 0; x < on.width; ++x) {
                if (on.at(x, y) == off.at(x, y)) continue;
                ++differ;
                EXPECT_TRUE(x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
                    << "(" << x << ", " << y << ") outside the cursor at " << c.column << ", " << c.row;
            }
        }
        EXPECT_EQ(differ > 0, c.lit) << c.column << ", " << c.row;
        // A hidden cursor must give a rectangle of no width, matching two phases that do not
        // differ at all.
        EXPECT_EQ(r.w > 0, c.lit) << c.column << ", " << c.row;
    }
}

TEST(RenderScreen, GraphicsShowColourNumbersThroughThePalette) {
    const int w = 640, h = 350;
    std::vector<std::uint8_t> fb(static_cast<std::size_t>(w) * h, 0);
    // The first and last pixels and one in the middle: a wrong row length or swapped axes would
    // move at least one of them.
    fb[0] = 4;
    fb[static_cast<std::size_t>(h - 1) * w + w - 1] = 15;
    fb[static_cast<std::size_t>(100) * w + 200] = 9;
    host::Screen s;
    s.graphics = true;
    s.width = w;
    s.height = h;
    s.pixels = fb.data();
    // Red rises and green falls with the colour number, so mixed-up channels or entries show.
    // Colour 4 becomes 0x40, 0xFB, 0x07, the 0x40FB07 expected below.
    for (int i = 0; i < 16; ++i)
        s.palette[i] = {static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i), 7};
    // Replaces the loop's entry 0, so it has to come after it. Pixels never written hold 0 and
    // must show this blue rather than a fixed black.
    s.palette[0] = {0, 0, 0xAA};  // background colour 1
    hosts::Image image = hosts::render_screen(s, true);
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    EXPECT_EQ(image.at(0, 0), 0x40FB07u);
    EXPECT_EQ(image.at(w - 1, h - 1), 0xF0F007u);
    EXPECT_EQ(image.at(200, 100), 0x90F607u);
    EXPECT_EQ(image.at(1, 0), 0x0000AAu);
}

}  // namespace
