// The toy in a web page: a canvas, an AudioWorklet and the browser's
// keyboard behind the machine's host interface. The program's blocking loop
// runs on the page's own thread; every wait is a promise (ASYNCIFY) that a
// timer or a key resolves, so the page stays idle between ticks and keys.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <typeinfo>
#include <vector>

#include "frame/frame.h"
#include "hosts/common/cp437.h"
#include "hosts/common/host_rules.h"
#include "hosts/common/layout.h"
#include "hosts/common/render.h"
#include "hosts/web/keymap.h"
#include "platform/machine.h"
#include "platform/run.h"
#include "platform/trace.h"

// The page's side, in page.js as window.Tizzy.
// clang-format off
EM_JS(void, js_clock_start, (double* out), {
    const d = new Date();
    HEAPF64[out >> 3] = ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
    HEAPF64[(out >> 3) + 1] = Math.floor(d.getTime() / 1000);
});
EM_ASYNC_JS(void, js_wait, (double deadline_ms), { await Tizzy.wait(deadline_ms); });
EM_ASYNC_JS(void, js_park, (), { await new Promise(() => {}); });
// held: Shift, Ctrl, Alt, AltGraph, CapsLock, each 0 or 1. letters: what
// the keys A to Z type on a layout read since the last key, else empty.
EM_JS(int, js_next_key, (char* code, int code_size, char* key, int key_size, char* letters, int letters_size,
                         int* held), {
    const e = Tizzy.takeKey();
    if (!e) return 0;
    stringToUTF8(e.code, code, code_size);
    stringToUTF8(e.key, key, key_size);
    stringToUTF8(e.letters || "", letters, letters_size);
    [e.shift, e.ctrl, e.alt, e.altGraph, e.capsLock].forEach((on, i) => { HEAP32[(held >> 2) + i] = on ? 1 : 0; });
    return 1;
});
EM_JS(void, js_keystroke, (int word), { Tizzy.keystroke(word); });
// changed_w < 0: a new picture; else only that rectangle differs from the last one.
EM_JS(void, js_show, (const std::uint8_t* rgba, const std::uint8_t* rgba_cursor, int width, int height, int cursor_x,
                      int cursor_y, int cursor_w, int cursor_h, int changed_x, int changed_y, int changed_w,
                      int changed_h), {
    Tizzy.show(HEAPU8.subarray(rgba, rgba + width * height * 4),
               rgba_cursor ? HEAPU8.subarray(rgba_cursor, rgba_cursor + width * height * 4) : null, width, height,
               rgba_cursor && cursor_w > 0 ? { x : cursor_x, y : cursor_y, w : cursor_w, h : cursor_h } : null,
               changed_w >= 0 ? { x : changed_x, y : changed_y, w : changed_w, h : changed_h } : null);
});
// What the page shares with the window, handed over before the program
// starts: the page holds none of these itself. volume < 0: muted.
EM_JS(void, js_start, (double blink_ms, double speaker_delay_ms, double audio_rest_ms, int volume, int max_volume), {
    Tizzy.start({blinkMs : blink_ms, speakerDelayMs : speaker_delay_ms, audioRestMs : audio_rest_ms,
                 volume : volume < 0 ? null : volume, maxVolume : max_volume});
});
EM_JS(void, js_speaker, (double hz, double at_ms), { Tizzy.speaker(hz, at_ms); });
EM_JS(void, js_trace, (const char* json), { Tizzy.trace(UTF8ToString(json)); });
EM_JS(void, js_ended, (int status, const char* why, int again), {
    Tizzy.end(status, why ? UTF8ToString(why) : "", !!again);
});
// The value's length in UTF-8 bytes (-1: not there); out gets as much as fits.
EM_JS(int, js_option, (const char* name, char* out, int size), {
    const v = Tizzy.option(UTF8ToString(name));
    if (v === null) return -1;
    stringToUTF8(v, out, size);
    return lengthBytesUTF8(v);
});
// clang-format on

namespace webhost {

namespace {

// Standard output has nowhere to go on a page; the text screen shows it.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class PageTrace : public platform::TraceSink {
public:
    void record(const platform::TraceCall& call) override { js_trace(platform::to_json(call).c_str()); }
};

std::vector<std::uint8_t> rgba_of(const hosts::Image& image) {
    std::vector<std::uint8_t> out(image.pixels.size() * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        std::uint32_t p = image.pixels[i];
        out[i * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
        out[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        out[i * 4 + 2] = static_cast<std::uint8_t>(p);
        out[i * 4 + 3] = 0xFF;
    }
    return out;
}

class WebHost : public host::Host {
public:
    WebHost() : start_ms_(emscripten_get_now()) {
        double clock[2];
        js_clock_start(clock);
        clock_.time_of_day = static_cast<host::Counts>(clock[0] * kCountsPerMs);
        clock_.epoch_seconds = static_cast<std::int64_t>(clock[1]);
    }

    void set_epoch(std::int64_t epoch) { clock_.epoch_seconds = epoch; }

    host::Counts now() override { return counts_at(emscripten_get_now()); }
    host::ClockStart clock_start() override { return clock_; }

    void wait_until(host::Counts deadline) override {
        if (pending_.empty()) js_wait(deadline == host::kNoDeadline ? -1.0 : ms_at(deadline));
    }

    bool next_input(host::Input& out) override {
        while (pending_.empty()) {
            char code[32], key[32], letters[128];
            int held[5];
            if (!js_next_key(code, sizeof code, key, sizeof key, letters, sizeof letters, held)) return false;
            auto read = hosts::decode_utf8(letters);
            if (read.size() == 26) layout_.read(std::u32string(read.begin(), read.end()));
            int state = 0;
            const int states[5] = {kStateShift, kStateCtrl, kStateAlt, kStateAltGraph, kStateCapsLock};
            for (int i = 0; i < 5; ++i)
                if (held[i]) state |= states[i];
            for (host::Keystroke k : keystrokes_for_key(code, key, state, layout_)) pending_.push_back(k);
        }
        out = {host::Input::Kind::Key, pending_.front()};
        pending_.pop_front();
        js_keystroke(out.key.word());
        return true;
    }

    void present(const host::Screen& screen) override {
        if (shown_ && screen.serial == serial_ && screen.graphics == graphics_) return;
        const bool again = shown_ && graphics_ && screen.graphics;
        shown_ = true;
        serial_ = screen.serial;
        graphics_ = screen.graphics;
        if (graphics_ && screen.pixels) {
            // In play only the balloon is redrawn on the page, not the whole
            // screen: that is most of a key's time to its picture. The
            // colour numbers are compared, not a rendered copy: rendering the
            // whole screen at each key was most of the program's share.
            const auto lut = hosts::palette_pixels(screen);
            const std::size_t size = static_cast<std::size_t>(screen.width) * screen.height;
            if (again && screen.width == width_ && screen.height == height_ && lut == lut_) {
                hosts::Rect r = take_changes(screen);
                if (r.w > 0) js_show(rgba_.data(), nullptr, width_, height_, 0, 0, 0, 0, r.x, r.y, r.w, r.h);
                return;
            }
            width_ = screen.width;
            height_ = screen.height;
            lut_ = lut;
            colours_.assign(screen.pixels, screen.pixels + size);
            rgba_.resize(size * 4);
            for (std::size_t i = 0; i < size; ++i) put_rgba(i, colours_[i]);
            js_show(rgba_.data(), nullptr, width_, height_, 0, 0, 0, 0, 0, 0, -1, -1);
            return;
        }
        hosts::Image image = hosts::render_screen(screen, false);
        if (graphics_) {
            width_ = 0;  // no pixels to compare with next time
            auto rgba = rgba_of(image);
            js_show(rgba.data(), nullptr, image.width, image.height, 0, 0, 0, 0, 0, 0, -1, -1);
        } else {
            width_ = 0;
            // Both blink phases at once, and where they differ; the page swaps them on its own.
            auto plain = rgba_of(image);
            auto cursor = rgba_of(hosts::render_screen(screen, true));
            hosts::Rect r = hosts::cursor_rect(screen);
            js_show(plain.data(), cursor.data(), image.width, image.height, r.x, r.y, r.w, r.h, 0, 0, -1, -1);
        }
    }

    void speaker(double hz, host::Counts at) override {
        if (hz == hz_) return;
        hz_ = hz;
        js_speaker(hz, ms_at(at));
    }

private:
    void put_rgba(std::size_t i, std::uint8_t colour) {
        const std::uint32_t p = lut_[colour & 0x0F];
        std::uint8_t* px = &rgba_[i * 4];
        px[0] = static_cast<std::uint8_t>(p >> 16);
        px[1] = static_cast<std::uint8_t>(p >> 8);
        px[2] = static_cast<std::uint8_t>(p);
        px[3] = 0xFF;
    }

    // Brings colours_ and rgba_ up to the screen, each row's changed span
    // only, and gives the rectangle that changed (w 0: nothing did).
    hosts::Rect take_changes(const host::Screen& screen) {
        int x0 = width_, y0 = height_, x1 = -1, y1 = -1;
        for (int y = 0; y < height_; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * width_;
            const std::uint8_t* now = screen.pixels + row;
            std::uint8_t* was = colours_.data() + row;
            if (std::memcmp(now, was, static_cast<std::size_t>(width_)) == 0) continue;
            int a = 0, b = width_ - 1;
            while (now[a] == was[a]) ++a;
            while (now[b] == was[b]) --b;
            std::copy(now + a, now + b + 1, was + a);
            for (int x = a; x <= b; ++x) put_rgba(row + x, now[x]);
            x0 = std::min(x0, a), x1 = std::max(x1, b);
            y0 = std::min(y0, y), y1 = y;
        }
        if (x1 < 0) return {};
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

    static constexpr double kCountsPerMs = host::kCountsPerSecond / 1000.0;

    host::Counts counts_at(double ms) const { return static_cast<host::Counts>((ms - start_ms_) * kCountsPerMs); }
    double ms_at(host::Counts counts) const { return start_ms_ + static_cast<double>(counts) / kCountsPerMs; }

    double start_ms_;
    host::ClockStart clock_;
    std::deque<host::Keystroke> pending_;
    hosts::LayoutGuess layout_;
    // The graphics picture the page shows, in play: its colour numbers, the
    // palette's pixels for them, and the same as the page takes it (width_ 0: none).
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> colours_;
    std::array<std::uint32_t, 16> lut_{};
    std::vector<std::uint8_t> rgba_;
    bool shown_ = false, graphics_ = false;
    std::uint64_t serial_ = 0;
    double hz_ = 0;
};

WebHost* g_host = nullptr;

// The program has ended, one way or another: silence, the last picture,
// and the page's end screen. The program's stack is left parked here for
// good; starting again is a fresh instance. A bad option (an error before
// the program ran) would only come back, so that end page says what to change.
[[noreturn]] void finish(int status, const char* why, bool in_program) {
    if (g_host) {
        g_host->speaker(0, g_host->now());
        if (in_program) g_host->present(platform::machine().screen());
    }
    js_ended(status, why, in_program || !why);
    js_park();
    std::abort();
}

// A parameter of the page's address; nullopt when it is not there.
std::optional<std::string> option(const char* name) {
    // Whole, however long: a value cut short could pass the checks as another.
    std::string value(64, '\0');
    int n = js_option(name, value.data(), static_cast<int>(value.size()));
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) >= value.size()) {
        value.assign(static_cast<std::size_t>(n) + 1, '\0');
        js_option(name, value.data(), static_cast<int>(value.size()));
    }
    value.resize(static_cast<std::size_t>(n));
    return value;
}

// The whole number text is, every character of it (a %00 in an address
// ends no number early), or nullopt.
std::optional<long long> whole_number(const std::string& text) {
    long long n = 0;
    const char* last = text.data() + text.size();
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
    auto [end, ec] = std::from_chars(text.data(), last, n);
    if (ec != std::errc() || end != last) return std::nullopt;
    return n;
}

}  // namespace

}  // namespace webhost

// The page places its picture by the window's rule: x, y, w, h of the 4:3
// picture on a screen of out_w x out_h, then the whole-pixel scales.
extern "C" EMSCRIPTEN_KEEPALIVE const int* web_plan_layout(int src_w, int src_h, int out_w, int out_h) {
    static int out[6];
    hosts::Layout l = hosts::plan_layout(src_w, src_h, out_w, out_h);
    const int values[6] = {l.dest.x, l.dest.y, l.dest.w, l.dest.h, l.scale_x, l.scale_y};
    std::copy(std::begin(values), std::end(values), out);
    return out;
}

// The program ends through pc::exit's throw, which would need C++ exceptions
// in the page: every call that may throw then goes out through JS, and
// ASYNCIFY instruments all of them (a third more wasm, 141 KB gzip against
// 123). Catching is off in this build, so a throw comes here instead and
// ends the run where it stands.
extern "C" [[noreturn]] void __cxa_throw(void* thrown, std::type_info* type, void (*)(void*)) {
    if (*type == typeid(platform::ProgramExit))
        webhost::finish(static_cast<platform::ProgramExit*>(thrown)->status, nullptr, true);
    // No allocation here: this may be a std::bad_alloc on its way.
    static char why[160];
    std::snprintf(why, sizeof why, "Tizzymop stopped on an internal error (%s).", type->name());
    webhost::finish(-1, why, true);
}

int main() {
    using namespace webhost;
    platform::MachineConfig config;
    if (auto adapter = option("adapter")) {
        auto a = platform::adapter_from_name(*adapter);
        if (!a) {
            std::string why = "Tizzymop could not start: unknown adapter \"" + *adapter + "\"; use " +
                              platform::adapter_names(" or ") + ".";
            finish(-1, why.c_str(), false);
        }
        config.adapter = *a;
    }
    static NullBuffer null_buffer;
    static std::ostream null_out(&null_buffer);
    config.out = &null_out;
    static PageTrace trace;
    if (option("trace")) config.trace = &trace;
    int volume = hosts::kDefaultVolume;
    if (auto v = option("volume")) {
        auto n = whole_number(*v);
        if (!n || *n > hosts::kMaxVolume)
            finish(-1,
                   ("Tizzymop could not start: volume must be a whole number from 0 to " +
                    std::to_string(hosts::kMaxVolume) + ", not \"" + *v + "\".")
                       .c_str(),
                   false);
        volume = static_cast<int>(*n);
    }
    if (option("mute")) volume = -1;

    std::vector<std::string> args{platform::kProgramPath};
    if (auto mode = option("mode"); mode && !mode->empty()) args.push_back(*mode);

    static WebHost host;
    g_host = &host;
    js_start(hosts::kBlinkUs / 1000.0,
             hosts::kSpeakerDelayUs / 1000.0,
             hosts::kIdleCloseUs / 1000.0,
             volume,
             hosts::kMaxVolume);
    // What time() gives at start, as headless runs fix it, so that a page
    // and a headless run with the same keys draw the same balloons.
    if (auto epoch = option("epoch")) {
        auto e = whole_number(*epoch);
        if (!e || *e > 0x7FFFFFFF)
            finish(
                -1,
                ("Tizzymop could not start: epoch must be a whole number of seconds, not \"" + *epoch + "\".").c_str(),
                false);
        host.set_epoch(*e);
    }
    int status = platform::run_program(host, config, args, tizzy::start);
    finish(status, nullptr, false);
}
