/*
 * Builds a PC's sense of time and input from the host's clock, input queue and display. Input
 * passes through pump_input into the key buffer; poll and wait_for_key look there and turn to
 * block_until when the program has to wait. That shows a changed screen, sleeps, and sets lag_,
 * from which program_now works out how far a PC would have got. A machine must be attached before
 * machine() is called.
 */
#include "platform/machine.h"

#include <algorithm>
#include <iostream>

#include "platform/xprec.h"

namespace platform {

namespace {
Machine* current = nullptr;
constexpr host::Counts kPresentInterval = host::kCountsPerSecond / 60;  // a display refresh
// The count without the 32-bit limit: a sleep must end at the next tick even
// once the count has wrapped, years into a run (or a long --keys pause).
std::int64_t whole_ticks(host::Counts time_of_day, host::Counts elapsed) {
    return (time_of_day + elapsed) / host::kCountsPerTick;
}
}  // namespace

// Valid only between attach_machine and its reset to nullptr; the pointer is borrowed, not owned.
Machine& machine() {
    return *current;
}
void attach_machine(Machine* m) {
    current = m;
}

namespace {

// The names the command line, the settings and the page take, in the order
// messages list them.
constexpr std::pair<std::string_view, Adapter> kAdapterNames[] = {
    {"vga", Adapter::Vga},
    {"ega", Adapter::Ega},
    {"ega64", Adapter::Ega64},
    {"egamono", Adapter::EgaMono},
    {"cga", Adapter::Cga},
    {"mcga", Adapter::Mcga},
    {"att", Adapter::Att},
    {"herc", Adapter::Herc},
    {"pc3270", Adapter::Pc3270},
    {"ibm8514", Adapter::Ibm8514},
    {"none", Adapter::None},
};

}  // namespace

std::optional<Adapter> adapter_from_name(std::string_view name) {
    for (auto [n, a] : kAdapterNames)
        if (n == name) return a;
    return std::nullopt;
}

std::string_view adapter_name(Adapter adapter) {
    for (auto [n, a] : kAdapterNames)
        if (a == adapter) return n;
    return "?";
}

std::string adapter_names(std::string_view last) {
    std::string list;
    for (std::size_t i = 0; i < std::size(kAdapterNames); ++i) {
        if (i > 0) list += i + 1 == std::size(kAdapterNames) ? last : ", ";
        list += kAdapterNames[i].first;
    }
    return list;
}

// The count keeps going past midnight instead of restarting at 0, so a wait
// that began before midnight still ends after its own length.
std::int32_t tick_at(host::Counts time_of_day, host::Counts elapsed) {
    return static_cast<std::int32_t>(whole_ticks(time_of_day, elapsed));
}

host::Counts start_of_tick(host::Counts time_of_day, std::int64_t tick) {
    return tick * host::kCountsPerTick - time_of_day;
}

bool KeyBuffer::push(host::Keystroke key) {
    if (count_ == kCapacity) return false;
    slots_[(head_ + count_) % slots_.size()] = key;
    ++count_;
    return true;
}

// The caller makes sure a key is there: on an empty buffer count_ would drop to -1 and empty()
// would turn false.
host::Keystroke KeyBuffer::pop() {
    host::Keystroke key = slots_[head_];
    head_ = (head_ + 1) % static_cast<int>(slots_.size());
    --count_;
    return key;
}

Machine::Machine(host::Host& host, MachineConfig config)
    : host_(host), config_(std::move(config)), start_(host.clock_start()) {
    pc.text_mode = config_.start_text_mode;
    int columns = (pc.text_mode == 0 || pc.text_mode == 1) ? 40 : 80;
    pc.console.reset(columns, 25);
}

std::ostream& Machine::out() {
    return config_.out ? *config_.out : std::cout;
}

std::int32_t Machine::ticks() {
    return tick_at(start_.time_of_day, host_.now());
}

host::Counts Machine::program_now() {
    host::Counts now = host_.now();
    host::Counts tick_began = start_of_tick(start_.time_of_day, whole_ticks(start_.time_of_day, now));
    // With now at 1000 and the tick begun at 900, a lag of 30 gives 970 and a lag of 300 gives
    // 900. std::min keeps the bounds in order, as std::clamp requires.
    return std::clamp(now - lag_, std::min(tick_began, now), now);
}

host::Counts Machine::pump_input() {
    host::Counts first = -1;
    host::Input input;
    while (host_.next_input(input)) {
        if (input.kind == host::Input::Kind::Quit) throw QuitRequest{};
        keys_.push(input.key);  // a full buffer loses the key, as on a PC
        // Input without a time of its own counts as arriving now, which leaves -1 to mean that
        // nothing came.
        if (first < 0) first = input.at < 0 ? host_.now() : input.at;
    }
    return first;
}

void Machine::poll() {
    pump_input();
    std::int32_t tick = ticks();
    if (!polled_ || tick != last_poll_tick_ || keys_.size() != last_poll_keys_) quiet_polls_ = 0;
    last_poll_tick_ = tick;
    last_poll_keys_ = keys_.size();
    polled_ = true;
    // Polls 1 to 3 of a quiet stretch return without sleeping and the 4th sleeps; then the count
    // starts again.
    if (++quiet_polls_ > kPollsBeforeSleep) {
        block_until(start_of_tick(start_.time_of_day, whole_ticks(start_.time_of_day, host_.now()) + 1));
        quiet_polls_ = 0;
        last_poll_tick_ = ticks();
        last_poll_keys_ = keys_.size();
    } else if (dirty_ && host_.now() - last_present_ >= kPresentInterval) {
        // A loop that reports activity between polls does not reach the sleep above, so its
        // picture is shown from here, at most once per interval.
        present_if_changed();
    }
}

void Machine::wait_for_key() {
    pump_input();
    while (keys_.empty()) block_until(host::kNoDeadline);
    polled_ = false;
}

void Machine::block_until(host::Counts deadline) {
    present_if_changed();
    host_.wait_until(deadline);
    // A PC wakes at the deadline or when the key comes; whatever came later
    // was the picture's cost.
    host::Counts arrived = pump_input();
    host::Counts woke = arrived >= 0 ? std::min(arrived, deadline) : deadline;
    // Replaces the cost present_if_changed just added, since the time from the wake-up moment
    // already covers it. Deadline 1000 and clock at 1040 with no key gives 40; a key from 700
    // taken in at 720 gives 20.
    lag_ = woke == host::kNoDeadline ? 0 : std::max<host::Counts>(0, host_.now() - woke);
}

void Machine::screen_changed() {
    dirty_ = true;
    ++serial_;
}

void Machine::present_if_changed() {
    if (!dirty_) return;
    dirty_ = false;
    host::Counts before = host_.now();
    host_.present(screen());
    last_present_ = host_.now();
    lag_ += last_present_ - before;
}

host::Screen Machine::screen() {
    host::Screen s;
    s.serial = serial_;
    s.columns = pc.console.columns();
    s.rows = pc.console.rows();
    s.cells = pc.console.cells();
    s.cursor_column = pc.console.cursor_column();
    s.cursor_row = pc.console.cursor_row();
    if (graphics.showing) {
        s.graphics = true;
        s.width = graphics.canvas.width();
        s.height = graphics.canvas.height();
        s.pixels = graphics.canvas.data();
        s.palette = graphics.colors;
        // Must follow the palette copy, which would overwrite it: colour 0 shows the background.
        s.palette[0] = ega_color(graphics.bkcolor);
    }
    return s;
}

void Machine::trace(std::string call, std::vector<TraceArg> args, std::optional<long long> ret) {
    if (!config_.trace) return;
    TraceCall record{ticks(), host::us_of_counts(host_.now()), std::move(call), std::move(args), ret};
    config_.trace->record(record);
}

}  // namespace platform
