// The desktop program's own command line. Options starting with "--" are ours; every
// other argument goes to the program unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hosts/common/host_rules.h"
#include "hosts/headless/headless.h"
#include "platform/machine.h"

namespace app {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false;
    // headless
    std::string keys;
    platform::Adapter adapter = platform::kDefaultAdapter;
    int text_mode = platform::kDefaultTextMode;
    std::int64_t clock_seconds = headless::kDefaultClockSeconds;
    std::int64_t epoch = headless::kDefaultEpoch;
    std::string trace_file;
    // real window
    bool windowed = false;
    int volume = hosts::kDefaultVolume;
    bool mute = false;
    bool grab = true;
    std::string video = "auto";  // auto, x11, wayland or sdl-x11 (the command line only)

    std::vector<std::string> program_args;
};

// The options over base (the defaults, or the settings files' values).
// Throws std::invalid_argument with a message for the user.
CommandLine parse_command_line(const std::vector<std::string>& args, CommandLine base = {});

std::string usage_text();

}  // namespace app
