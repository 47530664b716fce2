// The toy in a real window on X11, talking to the X server through Xlib
// alone: one connection, few round trips before the first picture. The
// sound device comes from the caller.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "hosts/common/host_rules.h"
#include "hosts/sdl/audio.h"
#include "platform/host.h"

namespace x11host {

struct Options {
    bool windowed = false;
    int volume = hosts::kDefaultVolume;
    bool mute = false;
    bool grab = true;
    // Under GNOME's mutter each Super let go takes the keyboard again.
    bool mutter = false;
    // Why X11, for the key log's start line.
    std::string why;
};

using MakeDevice = std::function<std::unique_ptr<sdlhost::AudioDevice>()>;

// What run returns when the X server's visual is not one the toy draws
// into (not 24-bit true colour), before anything was shown: SDL's own
// surface will do there.
inline constexpr int kVisualWillNotDo = -1;

// Opens the window, runs program(host) on this thread, closes everything,
// returns program's status. Returns 1 after printing a clear message on
// stderr when no display can be opened, or when another copy is running.
int run(const Options& options, MakeDevice make_device, const std::function<int(host::Host&)>& program);

}  // namespace x11host
