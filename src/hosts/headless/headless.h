// The program on a virtual clock: keys from a script, every call recorded,
// pictures of the screen on request. A whole pop with its tunes runs in a
// moment and repeats exactly, tick for tick.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/run.h"
#include "platform/trace.h"

namespace headless {

inline constexpr std::int64_t kDefaultClockSeconds = 9 * 3600;  // 09:00:00
inline constexpr std::int64_t kDefaultEpoch = 631152000;        // 1990-01-01
// The tick count is a 32-bit long: a script's <+N> pauses stay well inside it.
inline constexpr long long kMostPausedTicks = 1'000'000'000;

struct Options {
    std::string keys;  // the --keys script
    platform::Adapter adapter = platform::kDefaultAdapter;
    int text_mode = platform::kDefaultTextMode;
    std::int64_t clock_seconds = kDefaultClockSeconds;  // time of day at start
    std::int64_t epoch = kDefaultEpoch;                 // what time() gives at start
    std::string driver_dir = ".";
    bool keep_trace = true;        // keep the calls in Result::trace
    bool keep_speaker = true;      // keep what the speaker did in Result::speaker
    bool keep_shots = true;        // keep the <shot NAME> pictures in Result::shots
    std::string trace_file;        // also write them as JSON Lines
    bool write_shots = false;      // write <shot FILE> pictures as PNG files
    std::ostream* echo = nullptr;  // also copy standard output here as it is printed
    // What showing a picture costs on the virtual clock (free by default), to
    // see what a slow screen does to the program's timing.
    host::Counts present_cost = 0;
};

// A copy of what the screen showed.
struct Snapshot {
    bool graphics = false;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // colour numbers
    std::array<host::Rgb, 16> palette{};
    int columns = 0, rows = 0;
    std::vector<std::uint16_t> cells;
    int cursor_column = 0, cursor_row = 0;

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    host::Rgb rgb(int x, int y) const { return palette[at(x, y)]; }
    std::string text_row(int row) const;
};

// A sound change as heard: the pitch the timer really gives, or 0.
struct SpeakerEvent {
    host::Counts at;
    double hz;
    std::int64_t us() const { return host::us_of_counts(at); }
};

struct Result {
    int status = 0;
    std::string out;  // standard output
    std::vector<platform::TraceCall> trace;
    std::map<std::string, Snapshot> shots;  // by the name given in <shot NAME>
    std::vector<SpeakerEvent> speaker;
    Snapshot last_screen;  // what was shown when the run ended
    host::Counts end = 0;
    int unused_items = 0;  // keys and shots the program ended before reaching
};

struct ScriptItem {
    enum class Kind { Key, Shot } kind = Kind::Key;
    host::Keystroke key;
    std::optional<int> delay_ticks;  // <+N> before it: typed N ticks after the previous key
    std::string shot;
};

// The --keys language; throws std::invalid_argument with a readable message.
std::vector<ScriptItem> parse_script(const std::string& script);

// The same an item at a time, so that a long script costs nothing beyond
// its text (which must outlive the reader).
class ScriptReader {
public:
    explicit ScriptReader(const std::string& script) : script_(script) {}
    std::optional<ScriptItem> next();  // nullopt at the end

private:
    const std::string& script_;
    std::size_t at_ = 0;
    std::optional<int> delay_;  // from a <+N> not yet given to a key
    long long paused_ = 0;
};

// Checks a whole script without keeping it; the number of items.
std::size_t check_script(const std::string& script);

Snapshot snapshot_of(const host::Screen& screen);
// Writes the picture as the user would see it, at its true mode size.
void write_png(const Snapshot& snapshot, const std::string& path);

// Opens a file the run writes (open(2) flags); a pipe only once a program
// reads it. -1 and why (": reason") when it cannot.
int open_to_write(const std::string& path, int flags, std::string& why);

// Parse errors in the script are reported as std::invalid_argument.
Result run(const Options& options, const std::vector<std::string>& program_args);

// The same machine running some other code in place of the program.
Result run_with(const Options& options, const std::vector<std::string>& args, const platform::ProgramMain& program);

}  // namespace headless
