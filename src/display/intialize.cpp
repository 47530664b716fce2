/*
 * Starts the graphics mode and fills the shared state g with the colours, sizes, pop limits and
 * timings that the effects draw with. g.key selects a fixed display or, when no code matches,
 * detection; the driver that results then decides between intCGA and intEGA. The sizes come after
 * that, since they are asked of the running mode.
 */
#include "display/display.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "platform/xprec.h"
#include "state/state.h"

namespace tizzy {

namespace {

struct FixedDisplay {
    dosint direct, viados;  // the option codes that choose it
    dosint driver, mode;
};

constexpr FixedDisplay kFixed[] = {
    {30, 130, bgi::CGA, 0},
    {50, 150, bgi::VGA, 0},
    {80, 180, bgi::EGA, 1},
};

void start_graphics() {
    // initgraph gets the addresses of both fields and can write to them; a negative driver
    // afterwards means failure, and error ends the program with that number.
    bgi::initgraph(&g.graphdriver, &g.graphmode, "");
    if (g.graphdriver < 0) error(g.graphdriver);
}

}  // namespace

int intialize() {
    pc::srand(static_cast<unsigned>(pc::time(nullptr)));
    // Option codes above 100 go through DOS: 130 turns direct writing off, 30 leaves it on.
    pc::directvideo = g.key > 100 ? 0 : 1;

    bool chosen = false;
    for (const auto& d : kFixed) {
        if (g.key == d.direct || g.key == d.viados) {
            g.graphdriver = d.driver;
            g.graphmode = d.mode;
            start_graphics();
            chosen = true;
        }
    }
    if (!chosen) {
        g.graphdriver = bgi::DETECT;
        g.graphmode = 0;
        bgi::detectgraph(&g.graphdriver, &g.graphmode);
        if (g.graphdriver < 0) error(g.graphdriver);
        // These drivers start in mode 0, whatever mode detectgraph suggested; the others keep its
        // choice.
        if (g.graphdriver == bgi::CGA || g.graphdriver == bgi::MCGA || g.graphdriver == bgi::EGA64 ||
            g.graphdriver == bgi::ATT400)
            g.graphmode = 0;
        start_graphics();
    }

    if (g.graphdriver == bgi::CGA || g.graphdriver == bgi::MCGA || g.graphdriver == bgi::ATT400) intCGA();
    if (g.graphdriver == bgi::EGA || g.graphdriver == bgi::EGA64 || g.graphdriver == bgi::VGA) intEGA();

    if (g.graphdriver == bgi::EGAMONO) error(10);
    if (g.graphdriver == bgi::HERCMONO) error(11);
    if (g.graphdriver == bgi::PC3270) error(12);
    if (g.graphdriver == bgi::IBM8514) error(13);

    constexpr dosint kBowSound[8] = {341, 341, 320, 320, 288, 288, 256};
    // The bow and pop arrays in g are filled from 1, the local tables from 0, hence the i - 1.
    for (int i = 1; i <= 7; ++i) g.bowsound[i] = kBowSound[i - 1];

    // getmaxx gives the last column, not the width: 639 means 640.
    g.screenx = static_cast<dosint>(bgi::getmaxx() + 1);
    g.screeny = static_cast<dosint>(bgi::getmaxy() + 1);
    g.maxnumcolors = static_cast<dosint>(bgi::getmaxcolor() + 1);

    for (int i = 1; i <= 7; ++i) {
        // Each band is 10 pixels smaller than the one before, so drawing them in order leaves a
        // 10-pixel rim of each colour. At 640 by 480 the radii go from 320 and 384 down to 260 and
        // 324.
        g.bowtop[i] = static_cast<dosint>(xp::mul_add_trunc(-10 * (i - 1), g.screeny, 0.8));
        g.bowside[i] = static_cast<dosint>(g.screenx / 2 - 10 * (i - 1));
    }

    g.x = static_cast<dosint>(xp::mul_trunc(g.screenx, 0.6));
    g.y = static_cast<dosint>(xp::mul_trunc(g.screeny, 0.6));
    // g.x holds 60% of the width as the random range; adding 20% puts the balloon's middle between
    // one fifth and four fifths of the screen.
    g.x = static_cast<dosint>(xp::mul_add_trunc(pc::rand() % g.x, g.screenx, 0.2));
    g.y = static_cast<dosint>(xp::mul_add_trunc(pc::rand() % g.y, g.screeny, 0.2));

    // The limits lie 15% outside the screen. y grows downwards, so poptop, the greater one, is
    // below the bottom edge.
    g.popleft = static_cast<dosint>(xp::mul_trunc(g.screenx, -0.15));
    g.popright = static_cast<dosint>(xp::mul_trunc(g.screenx, 1.15));
    g.poptop = static_cast<dosint>(xp::mul_trunc(g.screeny, 1.15));
    g.popbot = static_cast<dosint>(xp::mul_trunc(g.screeny, -0.15));

    g.screeny95 = static_cast<dosint>(xp::mul_trunc(g.screeny, 0.97));
    g.screenx95 = static_cast<dosint>(xp::mul_trunc(g.screenx, 0.97));
    g.screeny05 = static_cast<dosint>(xp::mul_trunc(g.screeny, 0.03));
    g.screenx05 = static_cast<dosint>(xp::mul_trunc(g.screenx, 0.03));
    g.screeny90 = static_cast<dosint>(xp::mul_trunc(g.screeny, 0.9));
    g.screenx90 = static_cast<dosint>(xp::mul_trunc(g.screenx, 0.9));

    // Counted in BIOS clock ticks, about 18.2 a second: a note of 10 lasts some 0.55 seconds.
    g.note_length = 10;
    g.rest = 0.3f;
    return 0;
}

int intEGA() {
    g.backcolor = 7;
    g.stringcolor = 6;
    constexpr dosint bow[6] = {4, 12, 14, 2, 9, 5};
    for (int i = 1; i <= 6; ++i) g.bowcolor[i] = bow[i - 1];
    // The innermost band takes the background colour, which hollows out the bow; backcolor must be
    // set first.
    g.bowcolor[7] = g.backcolor;
    constexpr dosint pop[4] = {4, 14, 3, 5};
    for (int i = 1; i <= 4; ++i) g.popcolor[i] = pop[i - 1];
    constexpr dosint balloons[16] = {14, 1, 2, 3, 4, 5, 2, 2, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) g.balloncolors[i] = balloons[i];
    return 0;
}

int intCGA() {
    g.backcolor = 7;
    g.stringcolor = 2;
    constexpr dosint bow[6] = {1, 2, 3, 1, 2, 3};
    for (int i = 1; i <= 6; ++i) g.bowcolor[i] = bow[i - 1];
    g.bowcolor[7] = g.backcolor;
    constexpr dosint pop[4] = {2, 3, 2, 3};
    for (int i = 1; i <= 4; ++i) g.popcolor[i] = pop[i - 1];
    constexpr dosint balloons[16] = {3, 2, 1, 3, 2, 1, 1, 1, 2, 2, 10, 3, 12, 12, 3, 3};
    for (int i = 0; i < 16; ++i) g.balloncolors[i] = balloons[i];
    return 0;
}

}  // namespace tizzy
