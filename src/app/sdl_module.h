// The window through SDL and the sound devices live in tizzymop-sdl.so,
// loaded only once they are wanted: --version, --help and a headless run
// never pay for SDL and the sound libraries. The module is looked for only
// beside the program and in the install's library folder.
#pragma once

#include <functional>
#include <memory>

#include "hosts/sdl/audio.h"
#include "hosts/sdl/sdl_host.h"

namespace sdlmodule {

// The toy in SDL's window; 1 and a message when the module cannot be had.
int run_sdl(const sdlhost::Options& options, const std::function<int(host::Host&)>& program);

// A sound device from the module (for SpeakerOut, on its worker thread).
// Without the module, one whose opening says why there is no sound.
std::unique_ptr<sdlhost::AudioDevice> make_sound_device();

}  // namespace sdlmodule
