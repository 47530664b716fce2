// The emulated PC the program runs on: which adapter it has, the host behind
// it, and the rule that turns the program's busy-wait loops into sleeps.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/raster.h"
#include "platform/trace.h"

namespace platform {

enum class Adapter { Vga, Ega, Ega64, EgaMono, Cga, Mcga, Att, Herc, Pc3270, Ibm8514, None };

std::optional<Adapter> adapter_from_name(std::string_view name);
std::string_view adapter_name(Adapter adapter);
// Every name, as messages list them: "vga, ega, ... ibm8514" LAST "none".
std::string adapter_names(std::string_view last);

// What a PC has unless told otherwise: a VGA, in 80-column colour text.
inline constexpr Adapter kDefaultAdapter = Adapter::Vga;
inline constexpr int kDefaultTextMode = 3;

struct MachineConfig {
    Adapter adapter = kDefaultAdapter;
    int start_text_mode = kDefaultTextMode;  // 0, 1, 2, 3 or 7
    std::ostream* out = nullptr;             // standard output; nullptr: std::cout
    TraceSink* trace = nullptr;
    std::filesystem::path driver_dir = ".";  // where driver files are looked for
};

// Thrown by pc::exit and when the host asks to quit; caught by run_program.
struct ProgramExit {
    int status;
};
struct QuitRequest {};

inline constexpr double kPitHz = 1193182.0;
inline constexpr double kTicksPerSecond = kPitHz / 65536.0;
inline constexpr std::int32_t kTicksPerDay = 0x1800B0;

// The tick count at a moment after machine start, and the moment tick n
// begins, given the time of day at start.
std::int32_t tick_at(host::Counts time_of_day, host::Counts elapsed);
host::Counts start_of_tick(host::Counts time_of_day, std::int64_t tick);

// The BIOS type-ahead buffer: 16 slots, one always free, so 15 keystrokes.
class KeyBuffer {
public:
    static constexpr int kCapacity = 15;
    bool push(host::Keystroke key);  // false when full: the key is lost
    bool empty() const { return count_ == 0; }
    int size() const { return count_; }
    host::Keystroke front() const { return slots_[head_]; }
    host::Keystroke pop();
    void clear() { head_ = count_ = 0; }

private:
    std::array<host::Keystroke, 16> slots_{};
    int head_ = 0;
    int count_ = 0;
};

// The colours of the EGA's default palette, which the VGA shows too.
host::Rgb ega_color(int index);

// The graphics adapter's state as the graphics layer keeps it.
struct GraphicsState {
    std::array<bool, 11> registered{};
    bool open = false;     // initgraph succeeded and closegraph not yet called
    bool showing = false;  // the adapter is in the graphics mode (not restorecrtmode)
    int driver = 0, mode = 0;
    int result = 0;  // graphresult
    int maxcolor = 15;
    int aspect = 10000;                  // circle: vertical semi-axis = radius * aspect / 10000
    std::array<host::Rgb, 16> colors{};  // what colour numbers 1.. show
    int bkcolor = 0;
    int color = 15;
    int fillpattern = 1, fillcolor = 15;
    int linestyle = 0, linethickness = 1;
    std::uint16_t linepattern = 0xFFFF;
    raster::Canvas canvas;
};

// What the PC keeps beside the screen: speaker, generator, console.
struct PcState {
    int text_mode = 3;
    TextConsole console;
    int pending_scan = -1;  // getch's second byte of an extended key
    std::uint32_t rand_state = 1;
    int speaker_hz = 0;  // 0: silent
};

class Machine {
public:
    GraphicsState graphics;
    PcState pc;

    Machine(host::Host& host, MachineConfig config);

    host::Host& host() { return host_; }
    const MachineConfig& config() const { return config_; }
    std::ostream& out();

    std::int32_t ticks();  // BIOS tick count now
    host::Counts now() { return host_.now(); }
    // Where the program would be on a PC, which spends no time showing
    // pictures: now, less what presenting cost since the last wait, but
    // never before the tick it can see.
    host::Counts program_now();
    std::int64_t epoch_at_start() const { return start_.epoch_seconds; }

    // Something observable happened (drawing, sound, a key read): the next
    // poll must not sleep.
    void activity() { polled_ = false; }
    // The program looked at the clock or the keyboard. When it keeps polling
    // with nothing drawn, sounded or read in between, in the same tick and
    // with no new keystroke, it is spinning: it sleeps until the next
    // tick or until a key arrives, since nothing it can see changes
    // meanwhile. A few polls are let through first, so that a loop's exit
    // followed by one more clock read sees the same tick a PC would.
    void poll();
    static constexpr int kPollsBeforeSleep = 3;
    // Block until a keystroke is in the buffer.
    void wait_for_key();

    KeyBuffer& keys() { return keys_; }
    // Takes what the host has; returns when the first of it arrived, or -1.
    host::Counts pump_input();

    // The screen changed; the host is shown it before the next block.
    void screen_changed();
    host::Screen screen();

    void speaker(double hz) { host_.speaker(hz, program_now()); }

    bool tracing() const { return config_.trace != nullptr; }
    void trace(std::string call, std::vector<TraceArg> args = {}, std::optional<long long> ret = std::nullopt);

private:
    void present_if_changed();
    void block_until(host::Counts deadline);

    host::Host& host_;
    MachineConfig config_;
    host::ClockStart start_;
    KeyBuffer keys_;
    bool polled_ = false;
    int quiet_polls_ = 0;
    std::int32_t last_poll_tick_ = -1;
    int last_poll_keys_ = 0;
    bool dirty_ = true;
    std::uint64_t serial_ = 1;
    host::Counts last_present_ = -host::kCountsPerSecond;
    host::Counts lag_ = 0;  // what presenting cost the program since its last wait
};

// The machine the platform calls act on; set for the length of a run.
Machine& machine();
void attach_machine(Machine* machine);

}  // namespace platform
