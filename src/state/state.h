// The program-wide variables. Every function reads and writes them by name;
// int is the 16-bit int, long the 32-bit long and char the signed char that
// the program was written with.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace tizzy {

using dosint = std::int16_t;
using doslong = std::int32_t;

struct State {
    // key handling and exit
    dosint key = 0;
    std::int8_t ch = 0;
    char let[2] = {0, 0};
    dosint ech = 0;
    dosint flag = 0;
    dosint flag1 = 0;
    dosint flag2 = 0;

    // the current balloon and its note
    dosint x = 0, y = 0;
    dosint radius = 0;
    dosint color = 2;
    dosint fillnum = 1;
    dosint freq = 440;
    dosint chval = 20;
    dosint ye = 0;
    dosint number = 0;
    dosint popflag = 0;
    dosint temp = 0;

    // timing, in clock ticks
    doslong note_length = 10;
    float rest = 0.3f;
    doslong start_time = 0, end_time = 0;
    doslong end = 0;

    // screen and display
    dosint graphdriver = 0, graphmode = 0;
    dosint screenx = 0, screeny = 0;
    dosint maxnumcolors = 0;
    dosint screenx05 = 0, screeny05 = 0;
    dosint screenx95 = 0, screeny95 = 0;
    dosint screenx90 = 0, screeny90 = 0;
    dosint popleft = 0, popright = 0;
    dosint popbot = 0, poptop = 0;
    pc::text_info textstuff{};

    // colour and tune tables
    dosint balloncolors[16] = {};
    dosint backcolor = 0;
    dosint stringcolor = 0;
    dosint popcolor[6] = {};
    dosint bowcolor[9] = {};
    dosint bowsound[9] = {};
    dosint bowside[9] = {};
    dosint bowtop[9] = {};
};

extern State g;

// Shared by every folder of the program.
// Upper-cases the ASCII letters in place; other bytes stay as they are.
void upcase(char* s);
// The error exit: advice on the text screen, then the number as exit status.
[[noreturn]] void error(int number);

}  // namespace tizzy
