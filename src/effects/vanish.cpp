#include "effects/effects.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "platform/xprec.h"
#include "state/state.h"

namespace tizzy {

// Rings grow until they pass 80% of the height; the giant balloon after
// them pops on the next tone.
int vanish() {
    g.freq = 27;
    pc::sound(27);
    g.start_time = pc::biostime(0, 0);
    g.end_time = g.start_time + 2 * g.note_length;
    while (pc::biostime(0, 0) < g.end_time) clearkey();

    g.radius = static_cast<dosint>(xp::mul_trunc(g.screeny, 0.1));
    g.x = static_cast<dosint>(xp::mul_trunc(g.screenx, 0.5));
    g.y = static_cast<dosint>(xp::mul_trunc(g.screeny, 0.5));
    g.temp = 1;
    while (xp::mul_greater(g.screeny, 0.8, g.radius)) {
        g.freq = static_cast<dosint>(g.freq + 50);
        pc::nosound();
        pc::sound(g.freq);
        clearkey();
        if (g.temp == 7) g.temp = 8;  // 7 is the background
        bgi::setcolor(g.temp);
        g.temp = static_cast<dosint>(g.temp + 1);
        bgi::circle(g.x, g.y, g.radius);
        g.start_time = pc::biostime(0, 0);
        g.end_time = g.start_time + g.note_length;
        while (pc::biostime(0, 0) < g.end_time) clearkey();
        g.radius = static_cast<dosint>(xp::mul_add_trunc(g.radius, g.screeny, 0.15));
    }
    // far past the pop limits, so the tone below pops it at once
    g.radius = static_cast<dosint>(xp::mul_trunc(g.screeny, 0.8));
    pc::nosound();
    return 0;
}

}  // namespace tizzy
