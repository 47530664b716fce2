/*
 * Prints the opening screen in text mode, with the display details of the current run and the
 * instructions, waits for a key and switches back to graphics. It runs between intialize() and the
 * key loop in main(), and needs a graphics mode already in use, because it asks for that mode
 * first and restores it at the end. The figures it prints are read from the shared state g.
 */
#include "frame/frame.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "state/state.h"

namespace tizzy {

namespace {

// The title line ends with the maker's notice.
constexpr char kTitle[] = "\n     Tizzymop                Version 4.1         Tizzymop developers";

}  // namespace

int intro() {
    // Read on the text screen; play goes back to the same graphics mode.
    int mode = bgi::getgraphmode();
    // The mode number is taken before this switch, since setgraphmode() needs it once text has
    // replaced the graphics.
    bgi::restorecrtmode();

    pc::printf("%s%s%s",
               kTitle,
               "\n\nHit QU to exit program.    Hit QU to exit program.    Hit QU to exit program.",
               "\nHit QU to exit program.    Hit QU to exit program.    Hit QU to exit program.");
    pc::printf("%s%s", "\n\nRun Options------Display: ", bgi::getdrivername());
    if (pc::directvideo)
        pc::printf("%svia directly writing to video RAM.", "\n       Display interface: ");
    else
        pc::printf("%svia DOS BIOS calls.", "\n       Display interface: ");
    pc::printf("\n             Screen size: %u by %u", g.screenx, g.screeny);
    // The same count picks the instructions below: exactly 16 gets the list with B and W, any
    // other count the shorter one.
    pc::printf("\nMaximum number of colors: %u", g.maxnumcolors);

    // Four colours have no blue or white: only the letters that still mean something.
    if (g.maxnumcolors == 16)
        pc::printf("%s%s%s%s%s%s%s%s%s\n%s",
                   "\n\nHitting any key causes a balloon to be drawn.  Hitting the up-arrow key",
                   "\ncauses the balloon to grow until it pops, hitting the down-arrow key causes",
                   "\nthe balloon to shrink until it disappears.  Each key causes a different tone.",
                   "\nThe balloons are random size and color.",
                   "\n\n                    Hitting the G makes green balloons",
                   "\n                                B makes blue balloons",
                   "\n                                R makes red balloons",
                   "\n                                Y makes yellow balloons",
                   "\n                                W makes white balloons",
                   "\nFor help, enter: Tizzymop ?");
    else
        pc::printf("%s%s%s%s%s%s%s\n\n%s",
                   "\n\nHitting any key causes a balloon to be drawn.  Hitting the up-arrow key",
                   "\ncauses the balloon to grow until it pops, hitting the down-arrow key causes",
                   "\nthe balloon to shrink until it disappears.  Each key causes a different tone.",
                   "\nThe balloons are random size and color.",
                   "\n\n                    Hitting the Y makes yellow balloons",
                   "\n                                G makes green balloons",
                   "\n                                R makes red balloons",
                   "\nFor help, enter: Tizzymop ?");
    pc::printf("\n%s", "\nHit any key to continue.");

    // One byte only: an arrow's scan code stays for the key loop.
    pc::getch();

    // Setting the mode also clears the screen, so the instructions are gone when play starts.
    bgi::setgraphmode(mode);
    // This has to follow setgraphmode(), which puts the colours back to their defaults.
    bgi::setbkcolor(g.backcolor);
    return 0;
}

}  // namespace tizzy
