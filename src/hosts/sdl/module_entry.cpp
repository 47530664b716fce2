// The module's one entry point (module.map exports it and SDL's EGL calls).
#include "hosts/sdl/module.h"
#include "hosts/sdl/sdl_audio.h"

extern "C" const sdlhost::ModuleTable tizzymop_sdl_module = {
    sdlhost::kModuleInterface,
    TIZZY_VERSION,
    &sdlhost::run,
    &sdlhost::make_audio_device,
};
