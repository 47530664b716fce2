/*
 * Sounds a key's tone while its balloon is drawn, and pops the balloon once it reaches a limit.
 * tone starts the sound and calls drawcircle, which either draws balloon and string or runs
 * drawpop and drawbow. clearkey and waitclear drop keys typed meanwhile.
 */
#include "effects/effects.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "platform/xprec.h"
#include "state/state.h"

namespace tizzy {

int tone(int frequency) {
    g.start_time = pc::biostime(0, 0);
    g.end_time = g.start_time + g.note_length / 6;
    pc::sound(frequency);
    drawcircle();
    // a new key cuts the note short
    while (pc::biostime(0, 0) < g.end_time && !pc::kbhit()) {
    }
    pc::nosound();
    return 0;
}

int drawcircle() {
    g.number = static_cast<dosint>(g.number + 1);
    // The screen is wiped at the 51st balloon, or at the first one after a pop.
    if (g.number > 50 || g.popflag == 1) {
        bgi::cleardevice();
        g.number = 0;
        g.popflag = 0;
    }
    bgi::setfillstyle(g.fillnum, g.color);
    bgi::setcolor(g.color);

    if (g.x - g.radius > g.popleft && g.x + g.radius < g.popright && g.y - g.radius > g.popbot &&
        g.y + g.radius < g.poptop) {
        clearkey();
        drawfilecircle(g.radius);
        g.ye = static_cast<dosint>(g.y + g.radius);
        // a string must show against its own balloon
        if (g.stringcolor == g.color)
            bgi::setfillstyle(bgi::SOLID_FILL, g.stringcolor + 1);
        else
            bgi::setfillstyle(bgi::SOLID_FILL, g.stringcolor);
        bgi::bar(g.x - 1, g.ye, g.x + 1, static_cast<int>(xp::mul_add_trunc(g.ye, g.screeny, 0.08)));
    } else {
        bgi::setbkcolor(1);
        // Ends the tone that tone() started, since drawpop plays its own notes.
        pc::nosound();
        drawpop();
        drawbow();
        bgi::setbkcolor(g.backcolor);
    }
    return 0;
}

int drawfilecircle(int r) {
    // round on screen: the width follows the pixel shape of the mode
    bgi::fillellipse(g.x, g.y, static_cast<int>(xp::mul_mul_div_trunc(r, 0.8, g.screenx, g.screeny)), r);
    return 0;
}

int clearkey() {
    // bioskey(1) only looks, while bioskey(0) takes a key and would wait for one, so the look
    // comes first. The limit of 12 keeps a held key from trapping the loop.
    int left = 12;
    while (pc::bioskey(1) != 0 && left-- > 0) pc::bioskey(0);
    return 0;
}

int waitclear(doslong t) {
    while (pc::biostime(0, 0) < t) clearkey();
    return 0;
}

}  // namespace tizzy
