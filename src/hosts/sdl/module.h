// What the SDL module (tizzymop-sdl.so) gives the program that loads it:
// one table under one name. Program and module come from the same build;
// the first two fields tell a module from another one.
#pragma once

#include <functional>
#include <memory>

#include "hosts/sdl/audio.h"
#include "hosts/sdl/sdl_host.h"

namespace sdlhost {

inline constexpr int kModuleInterface = 1;

struct ModuleTable {
    int interface;
    const char* version;
    int (*run)(const Options& options, const std::function<int(host::Host&)>& program);
    std::unique_ptr<AudioDevice> (*make_audio_device)();
};

}  // namespace sdlhost

extern "C" const sdlhost::ModuleTable tizzymop_sdl_module;
