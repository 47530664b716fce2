#pragma once

#include "state/state.h"

namespace tizzy {

int tone(int frequency);
int drawcircle();
int drawfilecircle(int r);
int clearkey();
int waitclear(doslong t);
int drawpop();
int drawbow();
// Shrunk to nothing: a hum, then rings spreading from the middle.
int vanish();
// When the rest after a tune's note ends.
doslong resttime();

}  // namespace tizzy
