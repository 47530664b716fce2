// The settings files a parent writes for the child's session: the system's
// and the user's, each "name = value" lines. The command line beats the
// user's file, which beats the system's. A line that cannot be used is
// reported and leaves its setting at the default: a typo must never keep
// the toy from starting.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/machine.h"

namespace app {

// What the files said; a setting no file gave stays empty.
struct Settings {
    std::optional<int> volume;
    std::optional<bool> mute;
    std::optional<std::string> display;  // one of the program's display options, upper case
    std::optional<platform::Adapter> adapter;
    std::optional<bool> windowed;
    std::optional<bool> grab;
    std::optional<std::string> video;  // auto, x11 or wayland
};

// The files in the order they are read, the system's first. root is put
// before the system's path (tests only, from TIZZYMOP_TEST_ROOT; "" for the
// real one); xdg_config_home and home are the environment's, null or "" when
// unset. A relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
std::vector<std::string> settings_files(const std::string& root, const char* xdg_config_home, const char* home);

// Reads the text of one file into settings; each line that cannot be used
// is told on errors as "tizzymop: FILE:LINE: ...".
void read_settings_text(const std::string& text, const std::string& file, Settings& settings, std::ostream& errors);

// Reads each file in turn, later ones winning. A file or folder that is not
// there is no fault; one that is there and cannot be read is told once.
Settings read_settings_files(const std::vector<std::string>& files, std::ostream& errors);

// The command line's starting point: the defaults with the settings over them.
CommandLine with_settings(const Settings& settings);

}  // namespace app
