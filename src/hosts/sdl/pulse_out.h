// The speaker as a stream of our own on a PulseAudio server: a fifth of a second is written ahead and a change rewrites
// what the server still holds from the change on, so the server and the toy wake a few dozen times a second instead of
// hundreds, and a change is heard exactly one speaker delay after its stamp.
#pragma once

#include <memory>

#include "hosts/sdl/audio.h"

namespace sdlhost {

std::unique_ptr<AudioDevice> make_pulse_device();
// What open_ahead says when the server is PipeWire's: use SDL's stream.
extern const char* const kPipeWire;

}  // namespace sdlhost
