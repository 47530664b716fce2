// What every run of the toy must satisfy, whatever was typed or passed on
// the command line. A broken rule prints what happened and aborts, which
// the fuzzer records as a finding.
#pragma once

#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "platform/machine.h"

namespace fuzzcheck {

enum class Ending { Play, Help, Error };

struct Expected {
    Ending ending = Ending::Play;
    int error = 0;  // the exit status of an error exit
};

// How the toy has to start with these program arguments on this adapter:
// play, the help pages, or the error exit with its number. driver_files
// says whether the driver directory holds the files that are not built in.
Expected expected_outcome(platform::Adapter adapter, const std::vector<std::string>& program_args, bool driver_files);

// The longest one key can keep the toy busy before it reads the next, in
// ticks. Worst is a down arrow that vanishes the balloon:
//   hum before the rings                 2 x note_length   =  20
//   five rings (10 %, +15 % .. < 80 %)   5 x note_length   =  50
//   pop burst: six 10-tick notes with 3-tick rests, then
//              20 ticks at 384 Hz and a 3-tick rest        = 101
//   rainbow:   seven 10-tick notes with 3-tick rests, then
//              50 ticks to look at it                      = 141
//   the key's own tone (already over after a pop)          =   1
// Each wait ends at the first tick boundary at or past its end, so it is
// never longer than its length; two ticks cover the rounding of tick
// boundaries to microseconds.
inline constexpr int kLongestKeyTicks = 20 + 50 + 101 + 141 + 1;
inline constexpr int kSlackTicks = 2;

// The BIOS count is a 32-bit value: 2^31 ticks (3.7 years) into a run it
// wraps, and the toy's waits cannot span that, as a DOS program's could not
// span midnight. Scripts whose pauses add up to years are refused.
bool pauses_in_range(const std::vector<headless::ScriptItem>& script);

// Checks a finished run against the script that was typed and what the
// arguments promise; aborts on the first broken rule.
void check_run(const headless::Result& result, const std::vector<headless::ScriptItem>& script,
               const Expected& expected);

[[noreturn]] void fail(const std::string& what);

}  // namespace fuzzcheck
