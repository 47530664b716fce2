/*
 * Runs a whole session: reads the display options, shows the opening screen, handles keys until
 * g.flag2 is nonzero, then closes down. All steps share g, which start() resets before main()
 * fills it, and g.key is settled before intialize() runs.
 */
#include <cstring>

#include "display/display.h"
#include "frame/frame.h"
#include "keys/keys.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "state/state.h"

namespace tizzy {

namespace {

struct Option {
    const char* text;
    dosint code;
};

// Searched in this order; the last matching argument wins.
constexpr Option kOptions[] = {
    {"CGAD", 30},
    {"VGAD", 50},
    {"EGAD", 80},
    {"CGA", 130},
    {"VGA", 150},
    {"EGA", 180},
    {"DOS", 120},
};

}  // namespace

void start(int argc, char** argv) {
    g = State{};
    main(argc, argv);
}

void main(int argc, char** argv) {
    bgi::registerbgidriver(bgi::CGA_driver);
    bgi::registerbgidriver(bgi::EGAVGA_driver);
    bgi::registerbgidriver(bgi::ATT_driver);

    // Saved before any mode change, because returnmode() looks at this copy to tell whether 40
    // columns were in use.
    pc::gettextinfo(&g.textstuff);
    if (g.textstuff.currmode == pc::BW40 || g.textstuff.currmode == pc::C40) pc::textmode(pc::BW80);

    g.key = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '?') help();
        upcase(argv[i]);
        // Whole words must match: "vga cgad" sets 150, then 30, and an unknown word changes
        // nothing.
        for (const auto& option : kOptions)
            if (std::strcmp(argv[i], option.text) == 0) g.key = option.code;
    }

    intialize();
    intro();
    // The remainder is 0 to 19, so the radius starts at 10 to 29; 47 gives 17.
    g.radius = static_cast<dosint>(pc::rand() % 20 + 10);

    while (g.flag2 == 0) selectkey();

    // Graphics must end first so that returnmode() prints on the text screen.
    bgi::closegraph();
    returnmode();
    pc::exit(0);
}

int selectkey() {
    g.ch = static_cast<std::int8_t>(pc::getch());
    g.let[0] = static_cast<char>(g.ch);
    g.let[1] = 0;
    g.ech = 0;
    upcase(g.let);
    g.ch = static_cast<std::int8_t>(g.let[0]);
    // A zero byte announces an extended key, which makes a note only if extendedkey() returns 0.
    if (g.ch == 0) {
        if (extendedkey() == 0) createnote();
    } else {
        createnote();
    }
    return 0;
}

int returnmode() {
    if (g.textstuff.currmode == pc::BW40) {
        pc::printf("\nThis program changed the text mode from 40 columns to 80");
        pc::printf("\nTo return the text mode to 40 columns, enter: MODE BW40\n");
    } else if (g.textstuff.currmode == pc::C40) {
        pc::printf("\nThis program changed the text mode from 40 columns to 80");
        pc::printf("\nTo return the text mode to 40 columns, enter: MODE CO40\n");
    }
    return 0;
}

}  // namespace tizzy
