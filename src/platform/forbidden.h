// Forced into every file of the program (frame/ display/ keys/ effects/).
// The program reaches the PC only through the platform: pc::printf, pc::rand,
// pc::exit and the rest. A bare call to the C library's own would bypass the
// emulated machine (wrong generator, output the console never sees, an exit
// that skips the shutdown), so inside the program's namespace these names
// are taken by deleted functions, and such a call does not compile.
#pragma once

namespace tizzy {

#define TIZZY_FORBID(name)      \
    template <typename... Args> \
    void name(Args&&...) = delete;

TIZZY_FORBID(rand)
TIZZY_FORBID(srand)
TIZZY_FORBID(random)
TIZZY_FORBID(time)
TIZZY_FORBID(clock)
TIZZY_FORBID(sleep)
TIZZY_FORBID(printf)
TIZZY_FORBID(fprintf)
TIZZY_FORBID(vprintf)
TIZZY_FORBID(puts)
TIZZY_FORBID(fputs)
TIZZY_FORBID(putchar)
TIZZY_FORBID(getchar)
TIZZY_FORBID(getc)
TIZZY_FORBID(fgetc)
TIZZY_FORBID(scanf)
TIZZY_FORBID(exit)
TIZZY_FORBID(abort)
TIZZY_FORBID(atexit)
TIZZY_FORBID(system)
TIZZY_FORBID(getenv)
TIZZY_FORBID(sin)
TIZZY_FORBID(cos)

#undef TIZZY_FORBID

}  // namespace tizzy
