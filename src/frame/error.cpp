#include "frame/frame.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "state/state.h"

namespace tizzy {

namespace {

// Where to report a problem: two lines of the advice, printed as one text.
constexpr const char* kSupportAddress =
    "\n   The Tizzymop project's issue tracker"
    "\n   (the Issues page of the project's repository)";

}  // namespace

void error(int number) {
    // Text mode and silence first, or the advice would land on a graphics screen.
    bgi::closegraph();
    pc::nosound();

    pc::printf("\n\n\n");
    pc::printf("%s%d\n", "Program error number: ", number);
    if (number == -2) pc::printf("%s", "Program cannot detect a graphics card.");
    pc::printf("%s\n%s%s%s%s",
               "\nProgram had an error and could not continue, try the following:",
               "\n1. Run the program again, invoking it with a parameter.",
               "\n   A list of invocation parameters are given by invoking the program with a ?.",
               "\n   - for example:  tizzymop ?",
               "\n   Then pick the parameter that appears to best fit your computer's monitor.");
    pc::printf("%s%s%s%s%s%s\n\n",
               "\n2. Send the following information to: ",
               kSupportAddress,
               "\n   a. The type of computer you have.",
               "\n   b. The type of monitor you have.\n   c.The DOS version you are using.",
               "\n   d. The program version (This is version 4.1).",
               "\n   e. The program error number and a description of your problem.");

    returnmode();
    pc::exit(number);
}

}  // namespace tizzy
