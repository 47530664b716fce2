// Forced into every file of the program (state/ frame/ display/ keys/ effects/).
// The program reaches the PC only through the platform: pc::printf, pc::rand,
// pc::exit and the rest. A call to the C library's own would bypass the
// emulated machine (wrong generator, output the console never sees, an exit
// that skips the shutdown), so it must not compile, bare or qualified:
// rand(), std::rand() and ::rand() alike.
//
// Every header the program may use is read here first, its names intact. Then
// each forbidden name becomes a macro for a name that only pc:: holds, when
// the platform has one: pc::rand() still reaches the platform, while the
// other spellings name nothing and the compiler says which name it was.
#pragma once

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/graphics.h"
#include "platform/pc.h"
#include "platform/xprec.h"

namespace pc {

template <typename... Args>
void printf_only_through_pc(const char* format, Args... args) {
    printf(format, args...);
}
inline int rand_only_through_pc() {
    return rand();
}
inline void srand_only_through_pc(unsigned seed) {
    srand(seed);
}
inline std::int32_t time_only_through_pc(std::int32_t* timer) {
    return time(timer);
}
inline long double sin_only_through_pc(long double x) {
    return sin(x);
}
inline long double cos_only_through_pc(long double x) {
    return cos(x);
}
[[noreturn]] inline void exit_only_through_pc(int status) {
    exit(status);
}

}  // namespace pc

#define printf printf_only_through_pc
#define rand rand_only_through_pc
#define srand srand_only_through_pc
#define time time_only_through_pc
#define sin sin_only_through_pc
#define cos cos_only_through_pc
#define exit exit_only_through_pc

#define random random_is_forbidden
#define clock clock_is_forbidden
#define sleep sleep_is_forbidden
#define fprintf fprintf_is_forbidden
#define vprintf vprintf_is_forbidden
#define puts puts_is_forbidden
#define fputs fputs_is_forbidden
#define putchar putchar_is_forbidden
#define getchar getchar_is_forbidden
#define getc getc_is_forbidden
#define fgetc fgetc_is_forbidden
#define scanf scanf_is_forbidden
#define abort abort_is_forbidden
#define atexit atexit_is_forbidden
#define system system_is_forbidden
#define getenv getenv_is_forbidden
