// Runs the program once on a fresh machine behind the given host.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"

namespace platform {

// What DOS hands the program as argv[0].
inline constexpr const char* kProgramPath = "TIZZYMOP.EXE";

// The program's entry, taking the DOS-style argument vector.
using ProgramMain = std::function<void(int argc, char** argv)>;

// Returns the exit status. A quit request from the host (window closed,
// end of a key script) ends the run as DOS would have left it: speaker
// off, graphics closed, status 0.
int run_program(host::Host& host, const MachineConfig& config, const std::vector<std::string>& args,
                const ProgramMain& program);

}  // namespace platform
