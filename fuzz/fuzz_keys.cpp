// A child at the keyboard: the input becomes keystrokes, bursts of arrows
// and little pauses, typed into the real program on any adapter, in any
// start-up text mode, with or without a display option.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hosts/headless/headless.h"
#include "invariants.h"
#include "platform/bioskeys.h"
#include "platform/machine.h"

namespace {

using platform::Adapter;

constexpr Adapter kAdapters[] = {
    Adapter::Vga,
    Adapter::Ega,
    Adapter::Ega64,
    Adapter::EgaMono,
    Adapter::Cga,
    Adapter::Mcga,
    Adapter::Att,
    Adapter::Herc,
    Adapter::Pc3270,
    Adapter::Ibm8514,
    Adapter::None,
};
constexpr int kTextModes[] = {0, 1, 2, 3, 7};
constexpr const char* kOptions[] = {nullptr, "CGA", "VGA", "EGA", "DOS", "cgad", "Vgad", "EGAD"};
// 09:00, a pop that spans midnight, midnight itself, an afternoon.
constexpr std::int64_t kClocks[] = {9 * 3600, 86400 - 10, 0, 12 * 3600 + 34 * 60 + 56};
constexpr const char* kNamed[] = {
    "up", "down", "left", "right", "home", "end", "pgup", "pgdn", "ins", "del", "enter", "esc", "tab",
    "bs", "f1",   "f2",   "f3",    "f4",   "f5",  "f6",   "f7",   "f8",  "f9",  "f10",   "f11", "f12",
};
constexpr const char* kModifiers[] = {"", "s-", "c-", "a-"};

// Keeps one input from running for long: a pop costs a few frames of
// drawing, and long arrow runs are many balloons.
constexpr int kMaxKeys = 1500;
constexpr int kMaxShots = 6;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
    bool more() const { return n_ > 0; }
    std::uint8_t next() {
        if (!n_) return 0;
        --n_;
        return *p_++;
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

class Script {
public:
    bool full() const { return keys_ >= kMaxKeys; }
    void delay(int ticks) { delay_ = ticks; }
    void key(const std::string& text) {
        if (delay_ >= 0) text_ += "<+" + std::to_string(delay_) + ">";
        delay_ = -1;
        text_ += text;
        ++keys_;
    }
    void shot() {
        if (shots_ < kMaxShots) text_ += "<shot s" + std::to_string(shots_++) + ">";
    }
    // A last untimed key shows that the toy still reads keys when the
    // script runs out; the picture before it is checked too.
    std::string finish() {
        delay_ = -1;
        text_ += "<shot end>";
        key("x");
        return text_;
    }

private:
    std::string text_;
    int keys_ = 0, shots_ = 0;
    int delay_ = -1;
};

std::string char_key(unsigned char c) {
    return c == '<' ? "<lt>" : std::string(1, static_cast<char>(c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    std::uint8_t setup = in.next(), mode = in.next(), extra = in.next();

    headless::Options options;
    options.adapter = kAdapters[setup % std::size(kAdapters)];
    options.text_mode = kTextModes[mode % std::size(kTextModes)];
    options.clock_seconds = kClocks[(extra >> 1) % std::size(kClocks)];
    bool drivers = extra & 1;
    options.driver_dir = drivers ? TIZZY_FUZZ_DRIVERS : "/nonexistent/tizzy-drivers";
    options.keep_trace = true;
    options.write_shots = false;
    std::vector<std::string> args;
    if (const char* option = kOptions[(mode / std::size(kTextModes)) % std::size(kOptions)]) args.emplace_back(option);

    Script script;
    while (in.more() && !script.full()) {
        unsigned b = in.next();
        if (b < 95) {
            script.key(char_key(static_cast<unsigned char>(' ' + b)));
        } else if (b < 95 + 104) {
            unsigned n = b - 95;
            script.key(std::string("<") + kModifiers[n / 26] + kNamed[n % 26] + ">");
        } else if (b < 215) {  // grow, usually until it pops
            for (int i = 1 + in.next() % 128; i > 0 && !script.full(); --i) script.key("<up>");
        } else if (b < 227) {  // shrink, often until it vanishes
            for (int i = 1 + in.next() % 8; i > 0 && !script.full(); --i) script.key("<down>");
        } else if (b < 243) {  // the next key comes a little later, or at once
            script.delay(in.next() % 32);
        } else if (b < 251) {  // Ctrl or Alt with a character key
            auto c = static_cast<unsigned char>('!' + in.next() % 94);
            int modifier = b & 1 ? platform::kAlt : platform::kCtrl;
            if (c != '<' && c != '>' && platform::bios_char_key(c, modifier))
                script.key(std::string(b & 1 ? "<a-" : "<c-") + static_cast<char>(c) + ">");
        } else if (b < 255) {  // Alt and the keypad: a byte above 127
            script.key(std::string(1, static_cast<char>(0x80 | in.next())));
        } else {
            script.shot();
        }
    }
    std::string text = script.finish();

    auto items = headless::parse_script(text);  // our own script: it must parse
    options.keys = text;
    headless::Result result = headless::run(options, args);
    fuzzcheck::check_run(result, items, fuzzcheck::expected_outcome(options.adapter, args, drivers));
    return 0;
}
