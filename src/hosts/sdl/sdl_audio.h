// The sound devices that need SDL or libpulse; they live in the SDL module.
#pragma once

#include <memory>

#include "hosts/sdl/audio.h"

namespace sdlhost {

std::unique_ptr<AudioDevice> make_sdl_audio_device();
// The sound server's own stream where one answers and SDL is not told to use
// another driver; SDL's audio otherwise.
std::unique_ptr<AudioDevice> make_audio_device();

}  // namespace sdlhost
