#pragma once

#include "frame/state.h"

namespace tizzy {

int tone(int frequency);
int drawcircle();
int drawfilecircle(int r);
int clearkey();
int waitclear(doslong t);
int drawpop();
int drawbow();
// When the rest after a tune's note ends.
doslong resttime();

}  // namespace tizzy
