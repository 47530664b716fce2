/*
 * Prints the help as two text pages, each held until a key is hit, then restores the mode and
 * exits with status 0. It touches no graphics and none of the shared state itself.
 */
#include "frame/frame.h"
#include "platform/pc.h"

namespace tizzy {

// Two pages on the text screen, before graphics ever start; then the end.
void help() {
    // The text goes in as arguments, so a percent sign in it would print as it stands. The format
    // needs one %s for each string: 13 here, and a line added below needs another. Each string
    // begins with its line break instead of ending with one.
    pc::printf("%s%s%s%s%s%s%s%s%s%s%s%s%s",
               "\nThis program draws a balloon and sounds a tone when a key is hit.",
               "\nHitting the up arrow key causes the balloon to grow until it pops.",
               "\nHitting the down arrow key causes the balloon to shrink until it disappears.",
               "\nEach key causes a different balloon to be drawn and tone to be sounded.",
               "\nFor EGA & VGA monitors, Hitting the G makes green balloons",
               "\n                                    B makes blue balloons",
               "\n                                    R makes red balloons",
               "\n                                    Y makes yellow balloons",
               "\n                                    W makes white balloons",
               "\nFor CGA monitors,  Hitting the Y makes yellow balloons",
               "\n                               G makes green balloons",
               "\n                               R makes red balloons",
               "\n\nHit qu to exit the program.");
    // Completes the first page. The two calls make 14 and 11 line breaks, 25 together, which just
    // fills a 25-row screen; one more line would push the first sentence off the top before the
    // key is hit.
    pc::printf("%s%s%s%s%s%s%s%s\n%s",
               "\n\nInvocation parameters:  (i.e.  Tizzymop parameter)",
               "\nIf no parameters are used the program tries to determine which monitor your",
               "\ncomputer has and writes directly to the video card RAM.  Writing directly to",
               "\nthe video card RAM only works if your system's video hardware is identical",
               "\nto IBM display adpaters. (Writing directly to the video card RAM makes the",
               "\nprogram draw the balloons faster.)",
               "\nThe following table shows the valid parameters.  You may wish to use these",
               "\nif the program is unable to determine which monitor your computer has.",
               "\nHit any key to continue.");
    // The key only turns the page; its value is dropped.
    pc::getch();

    // The names in this table are the ones kDisplays in settings.cpp accepts, so a change to
    // either belongs in both.
    pc::printf("%s%s%s%s%s%s%s%s%s%s%s%s",
               "\n                          | write directly |     use DOS",
               "\n         Monitor          |  to video card | video interface",
               "\n -------------------------+----------------+-----------------",
               "\n    CGA                   |     CGAD       |       CGA",
               "\n    EGA (high resolution) |     EGAD       |       EGA",
               "\n    VGA                   |     VGAD       |       VGA",
               "\n    Let program decide    |                |       DOS",
               "\n\nExamples: - Start program for a CGA monitor writing directly to the",
               "\n            video card:  tizzymop  CGAD",
               "\n          - Start program for a VGA monitor using the DOS video",
               "\n            the interface:  tizzymop  VGA",
               "\n          - Start program and let program decide the best choice and use");
    // Carries on the sentence that the call above leaves unfinished, so nothing may be printed
    // between the two.
    pc::printf("%s%s%s\n\n%s",
               "\n            the DOS video interface:  tizzymop  DOS",
               "\n          - Start program and let program decide the best choice and write",
               "\n            directly to the video card:  tizzymop",
               "\nHit any key to continue.");
    pc::getch();

    returnmode();
    // help is declared noreturn, so control must end here and not run off the end of the function.
    pc::exit(0);
}

}  // namespace tizzy
