/*
 * Shows a balloon bursting as rays from its middle, with notes in rising pairs and a closing one.
 * g.end carries each deadline to waitclear, and resttime works out the silence after a note. At
 * the end the radius is small again for the next balloon.
 */
#include "effects/effects.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "platform/xprec.h"
#include "state/state.h"

namespace tizzy {

// a rest is a fraction of a note
doslong resttime() {
    // Counted from now, so call it when the note stops: at tick 1000, a note of 10 and a rest of
    // 0.3 give 1003.
    return static_cast<doslong>(xp::mul_add_trunc(pc::biostime(0, 0), g.note_length, static_cast<double>(g.rest)));
}

int drawpop() {
    long double angle = 0.0;
    int colorcount = 0;
    int step = 1;

    g.flag = 0;  // the balloon is gone
    bgi::cleardevice();
    bgi::setlinestyle(bgi::DASHED_LINE, 0, bgi::THICK_WIDTH);

    while (59.0 > angle) {
        g.end = pc::biostime(0, 0) + g.note_length;
        // step is odd here on a sounding pass and even at the hold below: the first pass sounds as
        // 1 and waits as 2. The passes between neither sound nor wait.
        if (step == 1 || step == 3) pc::sound(256);
        if (step == 5 || step == 7) pc::sound(384);
        if (step == 9 || step == 11) pc::sound(427);
        ++step;

        // The count runs 1 to 5, and 5 sets no colour, so popcolor[4] serves two passes in a row.
        if (colorcount++ > 4) colorcount = 1;
        if (colorcount >= 1 && colorcount <= 4) bgi::setcolor(g.popcolor[colorcount]);

        int dy = static_cast<int>(pc::sin(angle) * g.radius);
        int dx = static_cast<int>(pc::cos(angle) * g.radius);
        angle += 5.0;

        clearkey();
        bgi::line(g.x, g.y, g.x + dx, g.y + dy);
        bgi::line(g.x, g.y, g.x - dx, g.y + dy);
        clearkey();
        bgi::line(g.x, g.y, g.x + dx, g.y - dy);
        bgi::line(g.x, g.y, g.x - dx, g.y - dy);

        // every other pass holds its note, then a short rest
        if (step == 2 || step == 4 || step == 6 || step == 8 || step == 10 || step == 12) {
            waitclear(g.end);
            pc::nosound();
            g.end = resttime();
            waitclear(g.end);
        }
    }

    g.popflag = 1;  // the next balloon starts on a clean screen

    pc::sound(384);
    g.end = pc::biostime(0, 0) + 2 * g.note_length;
    waitclear(g.end);
    pc::nosound();
    g.end = resttime();
    waitclear(g.end);

    g.radius = 20;
    return 0;
}

}  // namespace tizzy
