#include "invariants.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace fuzzcheck {

namespace {

using headless::ScriptItem;
using platform::TraceCall;

constexpr double kUsPerTick = 1e6 / platform::kTicksPerSecond;

const std::vector<TraceCall>* current_trace = nullptr;

long long number(const TraceCall& c, std::size_t i) {
    if (i >= c.args.size() || !std::holds_alternative<long long>(c.args[i]))
        fail("call " + platform::to_json(c) + " lacks numeric argument " + std::to_string(i));
    return std::get<long long>(c.args[i]);
}

long long returned(const TraceCall& c) {
    if (!c.ret) fail("call " + platform::to_json(c) + " has no return value");
    return *c.ret;
}

// getch gives 0 and then the scan code for these, as the BIOS marks them.
bool extended(host::Keystroke k) {
    return k.ascii == 0 || (k.ascii == 0xE0 && k.scan != 0);
}

// The toy's own upper-casing of its signed char: only a to z change.
int upcased(long long byte) {
    int c = static_cast<std::int8_t>(static_cast<unsigned char>(byte));
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

std::string key_text(const ScriptItem& k) {
    std::string text = "scan " + std::to_string(k.key.scan) + " ascii " + std::to_string(k.key.ascii);
    return text + (k.delay_ticks ? " after " + std::to_string(*k.delay_ticks) + " ticks" : " untimed");
}

// A keystroke the program took out of the BIOS buffer.
struct Taken {
    std::size_t at = 0;  // in the trace
    bool by_getch = false;
    int byte = 0;   // getch: what it gave (0 for an extended key)
    int scan = -1;  // getch of an extended key: the scan code given next, if it was read
    int word = 0;   // bioskey(0)
};

// Where in the script a keystroke taken can have come from.
struct Span {
    std::size_t lo = 0, hi = 0;
};

bool matches(const ScriptItem& k, const Taken& t) {
    if (!t.by_getch) return k.key.word() == t.word;
    if (t.byte != 0) return !extended(k.key) && k.key.ascii == t.byte;
    return extended(k.key) && (t.scan < 0 || k.key.scan == t.scan);
}

bool timed(const ScriptItem* k) {
    return k->delay_ticks.has_value();
}

// Matches the keystrokes taken to the keys typed, in order. Only a timed key
// can go missing (lost to a full buffer; a dropped one is taken by
// bioskey): an untimed key is typed when the toy asks for a key, so it is
// always read. With tail_free the keys after the last one taken need not
// be read (the toy ended by itself). Usually every key is taken and the
// match is one to one; otherwise the spans come from reachability both ways.
std::vector<Span> place_keys(const std::vector<Taken>& taken, const std::vector<const ScriptItem*>& keys,
                             bool tail_free, const std::vector<TraceCall>& t) {
    const std::size_t n = taken.size(), m = keys.size();
    std::vector<Span> spans(n);
    bool exact = n <= m;
    for (std::size_t i = 0; exact && i < n; ++i) exact = matches(*keys[i], taken[i]);
    for (std::size_t j = n; exact && !tail_free && j < m; ++j) exact = timed(keys[j]);
    if (exact) {
        for (std::size_t i = 0; i < n; ++i) spans[i] = {i, i};
        return spans;
    }
    auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    // ahead[i][j]: the first i taken fit the first j keys, all untimed ones used
    std::vector<std::uint8_t> ahead((n + 1) * (m + 1), 0), behind((n + 1) * (m + 1), 0);
    ahead[at(0, 0)] = 1;
    for (std::size_t j = 0; j < m; ++j)
        for (std::size_t i = 0; i <= n; ++i) {
            if (!ahead[at(i, j)]) continue;
            if (timed(keys[j])) ahead[at(i, j + 1)] = 1;
            if (i < n && matches(*keys[j], taken[i])) ahead[at(i + 1, j + 1)] = 1;
        }
    // behind[i][j]: taken i.. fit keys j.., all untimed ones used (but the tail)
    for (std::size_t j = m + 1; j-- > 0;)
        for (std::size_t i = n + 1; i-- > 0;) {
            bool ok;
            if (j == m)
                ok = i == n;
            else if (i == n)
                ok = tail_free || (timed(keys[j]) && behind[at(n, j + 1)]);
            else
                ok = (timed(keys[j]) && behind[at(i, j + 1)]) ||
                     (matches(*keys[j], taken[i]) && behind[at(i + 1, j + 1)]);
            behind[at(i, j)] = ok;
        }
    if (!behind[at(0, 0)]) {
        // Say where the plain in-order reading first goes wrong.
        std::size_t j = 0;
        for (const auto& k : taken) {
            while (j < m && !matches(*keys[j], k)) {
                if (!timed(keys[j]))
                    fail("untimed key " + std::to_string(j) + " (" + key_text(*keys[j]) + ") was never read; call " +
                         std::to_string(k.at) + " took another");
                ++j;
            }
            if (j == m)
                fail("call " + std::to_string(k.at) +
                     " took a keystroke that was never typed: " + platform::to_json(t[k.at]));
            ++j;
        }
        for (; !tail_free && j < m; ++j)
            if (!timed(keys[j]))
                fail("stopped reading before untimed key " + std::to_string(j) + " (" + key_text(*keys[j]) + ")");
        fail("the keystrokes taken fit the keys typed in no order");
    }
    for (std::size_t i = 0; i < n; ++i) {
        bool any = false;
        for (std::size_t j = 0; j < m; ++j) {
            if (!ahead[at(i, j)] || !matches(*keys[j], taken[i]) || !behind[at(i + 1, j + 1)]) continue;
            if (!any) spans[i].lo = j;
            spans[i].hi = j;
            any = true;
        }
    }
    return spans;
}

void check_pixels(const headless::Snapshot& s, int maxcolor, const std::string& name) {
    if (!s.graphics) {
        if ((s.columns != 40 && s.columns != 80) || s.rows != 25 ||
            s.cells.size() != static_cast<std::size_t>(s.columns) * s.rows)
            fail("text screen " + name + " is " + std::to_string(s.columns) + "x" + std::to_string(s.rows));
        if (s.cursor_column < 0 || s.cursor_column >= s.columns || s.cursor_row < 0 || s.cursor_row >= s.rows)
            fail("text cursor of " + name + " is off the screen");
        return;
    }
    bool known = (s.width == 320 && s.height == 200) ||
                 (s.width == 640 && (s.height == 200 || s.height == 350 || s.height == 480));
    if (!known)
        fail("screen " + name + " has the unknown size " + std::to_string(s.width) + "x" + std::to_string(s.height));
    if (s.pixels.size() != static_cast<std::size_t>(s.width) * s.height)
        fail("screen " + name + " has a short framebuffer");
    // 320 x 200 is a four-colour mode on every adapter the toy uses.
    int limit = s.width == 320 ? 4 : 16;
    if (maxcolor >= 0 && maxcolor + 1 < limit) limit = maxcolor + 1;
    if (s.pixels.empty() || *std::max_element(s.pixels.begin(), s.pixels.end()) < limit) return;
    for (std::size_t i = 0; i < s.pixels.size(); ++i)
        if (s.pixels[i] >= limit)
            fail("screen " + name + " pixel (" + std::to_string(i % s.width) + "," + std::to_string(i / s.width) +
                 ") holds colour " + std::to_string(s.pixels[i]) + ", beyond the mode's " + std::to_string(limit));
}

}  // namespace

void fail(const std::string& what) {
    std::fprintf(stderr, "\n*** toy rule broken: %s\n", what.c_str());
    if (current_trace && !current_trace->empty()) {
        const auto& t = *current_trace;
        std::size_t from = t.size() > 40 ? t.size() - 40 : 0;
        std::fprintf(stderr, "last %zu of %zu calls:\n", t.size() - from, t.size());
        for (std::size_t i = from; i < t.size(); ++i) std::fprintf(stderr, "  %s\n", platform::to_json(t[i]).c_str());
    }
    std::abort();
}

Expected expected_outcome(platform::Adapter adapter, const std::vector<std::string>& program_args, bool driver_files) {
    static constexpr std::pair<const char*, int> kOptions[] = {
        {"CGAD", 30},
        {"VGAD", 50},
        {"EGAD", 80},
        {"CGA", 130},
        {"VGA", 150},
        {"EGA", 180},
        {"DOS", 120},
    };
    int key = 0;
    for (std::string arg : program_args) {
        if (!arg.empty() && arg[0] == '?') return {Ending::Help, 0};
        for (char& c : arg)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        for (auto [text, code] : kOptions)
            if (arg == text) key = code;
    }
    // A chosen mode uses a built-in driver, whatever the adapter.
    if (key != 0 && key != 120) return {Ending::Play, 0};
    using platform::Adapter;
    switch (adapter) {
        case Adapter::None: return {Ending::Error, -2};
        case Adapter::EgaMono: return {Ending::Error, 10};
        case Adapter::Herc: return driver_files ? Expected{Ending::Error, 11} : Expected{Ending::Error, -3};
        case Adapter::Pc3270: return driver_files ? Expected{Ending::Error, 12} : Expected{Ending::Error, -3};
        default: return {Ending::Play, 0};  // an 8514 is found as the VGA beside it
    }
}

bool pauses_in_range(const std::vector<ScriptItem>& script) {
    long long total = 0;
    for (const auto& item : script) total += item.delay_ticks.value_or(0);
    return total <= headless::kMostPausedTicks;
}

void check_run(const headless::Result& result, const std::vector<ScriptItem>& script, const Expected& expected) {
    const auto& t = result.trace;
    current_trace = &t;

    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i].us < t[i - 1].us || t[i].tick < t[i - 1].tick)
            fail("the clock went back at call " + std::to_string(i) + ": " + platform::to_json(t[i]));
    if (!t.empty() && host::us_of_counts(result.end) < t.back().us) fail("the run ended before its last call");

    // The end: always through exit, with the status the arguments promise.
    if (t.empty() || t.back().call != "exit") fail("the run did not end through exit");
    int want = expected.ending == Ending::Error ? expected.error : 0;
    if (number(t.back(), 0) != result.status || result.status != want)
        fail("exit status " + std::to_string(result.status) + " (exit call " + std::to_string(number(t.back(), 0)) +
             "), expected " + std::to_string(want));
    if (expected.ending == Ending::Error &&
        result.out.find("Program error number: " + std::to_string(expected.error) + "\n") == std::string::npos)
        fail("the error exit did not print its number");

    // Every keystroke taken must have been typed, in order. Only a timed key
    // can go missing (dropped from a full buffer): an untimed one is typed
    // when the toy asks for a key, so it is always read.
    std::vector<const ScriptItem*> keys;
    for (const auto& item : script)
        if (item.kind == ScriptItem::Kind::Key) keys.push_back(&item);
    std::vector<Taken> taken;
    std::vector<std::size_t> getches;
    std::optional<std::size_t> waiting_scan;  // index in taken
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto& c = t[i];
        if (c.call == "getch") {
            long long r = returned(c);
            if (r < 0 || r > 255) fail("getch gave " + std::to_string(r));
            getches.push_back(i);
            if (waiting_scan) {
                taken[*waiting_scan].scan = static_cast<int>(r);
                waiting_scan.reset();
                continue;
            }
            taken.push_back({i, true, static_cast<int>(r)});
            if (r == 0) waiting_scan = taken.size() - 1;
        } else if (c.call == "bioskey" && number(c, 0) == 0) {
            Taken k;
            k.at = i;
            k.word = static_cast<int>(returned(c));
            taken.push_back(k);
        }
    }
    // Where the toy has to end by itself: after the second help page, or
    // after the key that completes Q, U. Arrows skip the note code unless
    // they popped the balloon (the background turns blue).
    std::optional<std::size_t> ends_after;  // index in getches
    if (expected.ending == Ending::Error && !getches.empty()) fail("read a key although it must refuse the display");
    if (expected.ending == Ending::Help && getches.size() >= 2) ends_after = 1;
    if (expected.ending == Ending::Play) {
        int flag1 = 0, flag2 = 0;
        std::size_t i = 1;  // the first read only ends the intro
        while (i < getches.size()) {
            int ch = upcased(returned(t[getches[i++]]));
            if (ch == 0) {
                if (i >= getches.size()) fail("an extended key's scan code was never read");
                ch = upcased(returned(t[getches[i++]]));
                if (ch == 'H' || ch == 'P') {
                    std::size_t to = i < getches.size() ? getches[i] : t.size();
                    bool popped = false;
                    for (std::size_t j = getches[i - 1]; j < to && !popped; ++j)
                        popped = t[j].call == "setbkcolor" && number(t[j], 0) == 1;
                    if (!popped) continue;
                }
            }
            if (ch == 'U') flag2 = flag1;
            flag1 = ch == 'Q' ? 1 : 0;
            if (flag2) {
                ends_after = i - 1;
                break;
            }
        }
    }
    bool quit = false;  // ended by the end of the script, not by itself
    if (ends_after) {
        if (getches.size() > *ends_after + 1)
            fail("kept reading keys after it should have ended, at call " + std::to_string(getches[*ends_after + 1]));
    } else if (expected.ending != Ending::Error) {
        quit = true;
        // The host's close: speaker off, graphics closed, status 0.
        if (t.size() < 3 || t[t.size() - 3].call != "nosound" || t[t.size() - 2].call != "closegraph")
            fail("ended without Q, U while keys were still to be read");
    }
    // Keys after the end are never read; until then every untimed one is.
    std::vector<Span> places = place_keys(taken, keys, !quit, t);
    if (expected.ending == Ending::Play && !getches.empty()) {
        bool closed = false;
        for (std::size_t j = getches.back(); j < t.size(); ++j) closed = closed || t[j].call == "closegraph";
        if (!closed) fail("graphics were not closed at the end");
    }

    // Silence whenever the toy waits for a key, and at the end. After the
    // end of the script, look at the toy as the host found it.
    bool on = false;
    std::size_t limit = quit ? t.size() - 3 : t.size();
    for (std::size_t i = 0; i < limit; ++i) {
        const auto& c = t[i];
        if (c.call == "sound" && number(c, 0) > 18) on = true;
        if (c.call == "nosound") on = false;
        if (c.call == "getch" && on) fail("waits for a key with the speaker on, call " + std::to_string(i));
    }
    if (on) fail("the speaker was left on at the end");

    // No key keeps it busy longer than the longest pop with its vanish.
    std::int64_t since = 0;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        const auto& k = taken[i];
        if (!k.by_getch) continue;
        // The key read is the first one typed after the toy was ready, at
        // most its own delay after the key before it (which came earlier).
        int delay = 0;
        for (std::size_t j = places[i].lo; j <= places[i].hi; ++j)
            delay = std::max(delay, keys[j]->delay_ticks.value_or(0));
        double bound = (kLongestKeyTicks + kSlackTicks + delay) * kUsPerTick;
        if (static_cast<double>(t[k.at].us - since) > bound)
            fail("key read at call " + std::to_string(k.at) + " came " + std::to_string(t[k.at].us - since) +
                 " us after the previous one");
        since = t[k.at].us;
    }
    if (static_cast<double>(host::us_of_counts(result.end) - since) > (kLongestKeyTicks + kSlackTicks) * kUsPerTick)
        fail("the last key kept it busy for " + std::to_string(host::us_of_counts(result.end) - since) + " us");

    int maxcolor = -1;
    for (const auto& c : t)
        if (c.call == "getmaxcolor") maxcolor = static_cast<int>(returned(c));
    for (const auto& [name, shot] : result.shots) check_pixels(shot, maxcolor, name);
    check_pixels(result.last_screen, maxcolor, "at the end");
    current_trace = nullptr;
}

}  // namespace fuzzcheck
