/*
 * Reads the second byte of an extended key: Up's scan code 0x48 arrives as 'H' and enlarges the
 * balloon, Down's 0x50 arrives as 'P' and reduces it. The result is 1 when either ran, otherwise
 * 0.
 */
#include "effects/effects.h"
#include "keys/keys.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "platform/xprec.h"
#include "state/state.h"

namespace tizzy {

namespace {

void grow() {
    // Tested before the step is added, so one tone may pass 1024; the next press then restarts
    // from 27 plus chval.
    if (g.freq > 1024) g.freq = 27;
    g.freq = static_cast<dosint>(g.freq + g.chval);
    g.radius = static_cast<dosint>(g.radius + 3);
    // drawcircle counts it again; a redraw is not a new balloon
    g.number = static_cast<dosint>(g.number - 1);
    g.flag = 1;
    tone(g.freq);
}

void shrink() {
    g.freq = static_cast<dosint>(g.freq - g.chval);
    if (g.freq < 27) g.freq = 2048;
    bgi::cleardevice();
    g.number = 0;
    g.radius = static_cast<dosint>(g.radius - 5);
    g.flag = 1;
    if (g.radius < 1) vanish();
    tone(g.freq);
}

}  // namespace

int extendedkey() {
    g.flag = 0;
    g.ech = 1;
    g.ch = static_cast<std::int8_t>(pc::getch());
    g.let[0] = static_cast<char>(g.ch);
    g.let[1] = 0;
    upcase(g.let);
    g.ch = static_cast<std::int8_t>(g.let[0]);

    if (g.ch == 'H') grow();
    if (g.ch == 'P') shrink();
    return g.flag;
}

}  // namespace tizzy
