#include "effects/effects.h"
#include "frame/frame.h"
#include "frame/state.h"
#include "keys/keys.h"
#include "platform/graphics.h"
#include "platform/pc.h"
#include "platform/xprec.h"

namespace tizzy {

namespace {

void grow() {
    if (g.freq > 1024) g.freq = 27;
    g.freq = static_cast<dosint>(g.freq + g.chval);
    g.radius = static_cast<dosint>(g.radius + 3);
    // drawcircle counts it again; a redraw is not a new balloon
    g.number = static_cast<dosint>(g.number - 1);
    g.flag = 1;
    tone(g.freq);
}

// Shrunk to nothing: a hum, then rings spreading from the middle.
void vanish() {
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
