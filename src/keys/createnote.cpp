#include "effects/effects.h"
#include "keys/keys.h"
#include "platform/pc.h"
#include "state/state.h"

namespace tizzy {

namespace {

struct Note {
    char code;
    dosint hz;
    dosint colorentry;  // entry of balloncolors, or -1 to keep the random colour
};

// Every key its own pitch; seven letters also pick their colour.
// clang-format off
constexpr Note kNotes[] = {
    {'!', 2560, -1}, {'"', 341, -1},  {'#', 3072, -1}, {'$', 3413, -1}, {'%', 3840, -1}, {'&', 36, -1},
    {'(', 171, -1},  {')', 384, -1},  {'*', 80, -1},   {'+', 1920, -1}, {',', 1152, -1}, {'-', 72, -1},
    {'.', 1024, -1}, {'/', 960, -1},  {'0', 64, -1},   {'1', 27, -1},   {'2', 30, -1},   {'3', 32, -1},
    {'4', 36, -1},   {'5', 40, -1},   {'6', 43, -1},   {'7', 48, -1},   {'8', 53, -1},   {'9', 60, -1},
    {':', 768, -1},  {';', 768, -1},  {'<', 32, -1},   {'=', 80, -1},   {'>', 3840, -1}, {'?', 1707, -1},
    {'@', 2731, -1}, {'A', 320, -1},  {'B', 1536, 1},  {'C', 1920, -1}, {'D', 384, -1},  {'E', 240, -1},
    {'F', 427, -1},  {'G', 480, 2},   {'H', 512, -1},  {'I', 144, -1},  {'J', 576, -1},  {'K', 640, -1},
    {'L', 683, -1},  {'M', 1280, -1}, {'N', 1365, -1}, {'O', 128, 12},  {'P', 120, 13},  {'Q', 288, -1},
    {'R', 213, 4},   {'S', 341, -1},  {'T', 192, -1},  {'U', 160, -1},  {'V', 1707, -1}, {'W', 256, 15},
    {'X', 2048, -1}, {'Y', 171, 14},  {'Z', 2304, -1}, {'[', 107, -1},  {'\\', 85, -1},  {']', 96, -1},
    {'^', 4096, -1}, {'_', 853, -1},  {'{', 160, -1},  {'|', 2048, -1}, {'}', 72, -1},
};
// clang-format on

// Anything else, the space bar included, hums at 427 Hz.
constexpr dosint kOtherHz = 427;

void pitchandcolor() {
    g.freq = kOtherHz;
    for (const auto& note : kNotes) {
        if (note.code != g.ch) continue;
        g.freq = note.hz;
        if (note.colorentry >= 0) g.color = g.balloncolors[note.colorentry];
        return;
    }
}

}  // namespace

int createnote() {
    g.fillnum = 1;
    g.color = g.balloncolors[pc::rand() % 16];

    if (pc::rand() % 2 == 1)
        g.x = static_cast<dosint>(g.x + (pc::rand() % 100) + 40);
    else
        g.x = static_cast<dosint>(g.x - (pc::rand() % 100) - 40);
    // +30 both ways: the balloons drift down the screen.
    if (pc::rand() % 2 == 1)
        g.y = static_cast<dosint>(g.y + (pc::rand() % 100) + 30);
    else
        g.y = static_cast<dosint>(g.y - (pc::rand() % 100) + 30);

    if (g.y > g.screeny95) g.y = static_cast<dosint>(pc::rand() % g.screeny90 + 10);
    if (g.x > g.screenx95) g.x = static_cast<dosint>(pc::rand() % g.screenx90 + 10);
    if (g.y < g.screeny05) g.y = static_cast<dosint>(pc::rand() % g.screeny90 + 10);
    if (g.x < g.screenx05) g.x = static_cast<dosint>(pc::rand() % g.screenx90 + 10);

    pitchandcolor();

    if (g.screeny < 250)
        g.radius = static_cast<dosint>(pc::rand() % 10 + 5);
    else
        g.radius = static_cast<dosint>(pc::rand() % 20 + 10);

    if (g.ch == 'U') g.flag2 = g.flag1;
    g.flag1 = g.ch == 'Q' ? 1 : 0;

    // An extended key only sets up the next balloon; it makes no sound.
    if (g.ech == 1) return 0;

    tone(g.freq);
    return 0;
}

}  // namespace tizzy
