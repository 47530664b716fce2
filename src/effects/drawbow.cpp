#include "effects/effects.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "platform/xprec.h"
#include "state/state.h"

namespace tizzy {

int drawbow() {
    for (int i = 1; i <= 7; ++i) {
        bgi::setfillstyle(bgi::SOLID_FILL, g.bowcolor[i]);
        bgi::setcolor(g.bowcolor[i]);
        bgi::setlinestyle(bgi::SOLID_LINE, 0, bgi::NORM_WIDTH);
        clearkey();
        pc::sound(g.bowsound[i]);
        g.end = pc::biostime(0, 0) + g.note_length;
        // centred just below the bottom row: only the upper half shows
        bgi::fillellipse(static_cast<int>(xp::mul_trunc(g.screenx, 0.5)), g.screeny, g.bowside[i], g.bowtop[i]);
        waitclear(g.end);
        pc::nosound();
        g.end = resttime();
        waitclear(g.end);
    }
    // let the child look at it
    g.end = pc::biostime(0, 0) + 5 * g.note_length;
    waitclear(g.end);
    return 0;
}

}  // namespace tizzy
