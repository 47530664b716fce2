// Hours of play in a moment: the real program on a virtual clock, fed a
// child's keys as fast as it asks for them and now and then while it is
// busy, on every adapter that plays. Prints what happened, the CPU time and
// the memory, sampled along the way; fails if the toy ended early, waited
// for a key with the speaker on, never popped, or kept growing.
//
// Usage: soak [keys per adapter] [adapter ...]     (200000; vga ega ega64 cga mcga att)
//
// It streams: keys are made when the toy takes them and the calls are
// counted, not kept, so the memory seen is the toy's and its platform's.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "keymix.h"
#include "platform/machine.h"
#include "platform/run.h"
#include "platform/trace.h"

namespace {

long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Counts {
    long typed = 0, read = 0, dropped = 0, balloons = 0, pops = 0, vanishes = 0;
    long loud_waits = 0;  // the toy waited for a key with the speaker on
    int first_ring = -1;  // the radius every vanish starts its rings with
};

long number(const platform::TraceCall& c, std::size_t i) {
    return i < c.args.size() && std::holds_alternative<long long>(c.args[i])
               ? static_cast<long>(std::get<long long>(c.args[i]))
               : -1;
}

// Counts the calls that tell what the child saw.
class Counter : public platform::TraceSink {
public:
    explicit Counter(Counts& counts) : c_(counts) {}
    void record(const platform::TraceCall& call) override {
        const std::string& n = call.call;
        if (n == "getch") {
            // an extended key comes as 0 and then its scan code: one key
            if (!scan_next_) ++c_.read;
            scan_next_ = !scan_next_ && call.ret == 0;
        } else if (n == "bioskey" && number(call, 0) == 0)
            ++c_.dropped;
        else if (n == "fillellipse")
            ++c_.balloons;
        else if (n == "setbkcolor" && number(call, 0) == 1)
            ++c_.pops;  // the blue screen of a pop
        else if (n == "getmaxy" && call.ret)
            c_.first_ring = static_cast<int>((*call.ret + 1) / 10);
        else if (n == "circle" && number(call, 2) == c_.first_ring)
            ++c_.vanishes;
    }

private:
    Counts& c_;
    bool scan_next_ = false;
};

class SoakHost : public host::Host {
public:
    SoakHost(long keys, std::uint32_t seed, Counts& counts) : total_(keys), mix_(seed), c_(counts) {}

    host::Counts now() override { return now_; }
    host::ClockStart clock_start() override { return {9LL * 3600 * host::kCountsPerSecond, 631152000}; }

    void wait_until(host::Counts deadline) override {
        if (deadline == host::kNoDeadline) {
            if (hz_ != 0) ++c_.loud_waits;
            if (c_.typed >= total_) {
                ready_.push_back({host::Input::Kind::Quit, {}});
                return;
            }
            type();
            return;
        }
        now_ = std::max(now_, deadline);
        // Busy with a note or a tune: a key now and then all the same.
        if (c_.typed < total_ && ++busy_ % 16 == 0) type();
    }

    bool next_input(host::Input& out) override {
        if (ready_.empty()) return false;
        out = ready_.front();
        ready_.pop_front();
        return true;
    }

    void present(const host::Screen&) override { ++frames; }
    void speaker(double hz, host::Counts) override { hz_ = hz; }

    std::int64_t frames = 0;
    std::vector<long> rss_kb;  // sampled after each tenth of the keys

private:
    void type() {
        ready_.push_back({host::Input::Kind::Key, mix_.next().bios()});
        if (++c_.typed % std::max(1L, total_ / 10) == 0) rss_kb.push_back(status_kb("VmRSS"));
    }

    long total_;
    keymix::Mix mix_;
    Counts& c_;
    host::Counts now_ = 0;
    double hz_ = 0;
    long busy_ = 0;
    std::deque<host::Input> ready_;
};

}  // namespace

int main(int argc, char** argv) {
    long keys = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200000;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) names.emplace_back(argv[i]);
    if (names.empty()) names = {"vga", "ega", "ega64", "cga", "mcga", "att"};
    if (keys <= 0) {
        std::fprintf(stderr, "soak: keys must be a positive number\n");
        return 2;
    }

    std::printf(
        "soak: %ld keys per adapter. read: taken by the toy; dropped: drained while it was busy; lost: typed\n"
        "      into a full buffer; drawn: balloon bodies and rainbow bands; pops include the giant one after\n"
        "      each vanish. RSS in kB: VmRSS at the start, min..max over the last nine tenths of the run, at\n"
        "      the end; hwm: VmHWM, the process peak so far.\n",
        keys);
    std::printf("%-7s %7s %7s %7s %5s %7s %5s %6s %8s %6s %10s %6s %13s %7s %6s\n",
                "adapter",
                "typed",
                "read",
                "dropped",
                "lost",
                "drawn",
                "pops",
                "vanish",
                "virtual",
                "cpu s",
                "keys/cpu s",
                "rss0",
                "rss during",
                "rss end",
                "hwm");
    bool ok = true;
    std::uint32_t seed = 1;
    for (const auto& name : names) {
        auto adapter = platform::adapter_from_name(name);
        if (!adapter) {
            std::fprintf(stderr, "soak: unknown adapter %s\n", name.c_str());
            return 2;
        }
        Counts counts;
        Counter counter(counts);
        SoakHost host(keys, seed++, counts);
        std::ostream null(nullptr);  // the intro text goes nowhere
        platform::MachineConfig config;
        config.adapter = *adapter;
        config.out = &null;
        config.trace = &counter;

        long rss0 = status_kb("VmRSS");
        double cpu0 = cpu_seconds();
        int status = platform::run_program(host, config, {"TIZZYMOP.EXE"}, tizzy::start);
        double cpu = cpu_seconds() - cpu0;
        long rss1 = status_kb("VmRSS"), hwm = status_kb("VmHWM");

        long lo = 0, hi = 0;
        if (host.rss_kb.size() > 1) {
            lo = *std::min_element(host.rss_kb.begin() + 1, host.rss_kb.end());
            hi = *std::max_element(host.rss_kb.begin() + 1, host.rss_kb.end());
        }
        double hours = static_cast<double>(host.now()) / (3600.0 * host::kCountsPerSecond);
        char during[32];
        std::snprintf(during, sizeof during, "%ld..%ld", lo, hi);
        std::printf("%-7s %7ld %7ld %7ld %5ld %7ld %5ld %6ld %7.1fh %6.2f %10.0f %6ld %13s %7ld %6ld\n",
                    name.c_str(),
                    counts.typed,
                    counts.read,
                    counts.dropped,
                    counts.typed - counts.read - counts.dropped,
                    counts.balloons,
                    counts.pops,
                    counts.vanishes,
                    hours,
                    cpu,
                    static_cast<double>(counts.typed) / std::max(cpu, 1e-9),
                    rss0,
                    during,
                    rss1,
                    hwm);
        std::fflush(stdout);

        // Every key typed must have been taken by the time the toy is closed.
        if (status != 0 || counts.typed != keys)
            ok = false, std::printf("  %s: ended early (status %d)\n", name.c_str(), status);
        if (counts.loud_waits)
            ok = false,
            std::printf("  %s: waited for a key with the speaker on %ld times\n", name.c_str(), counts.loud_waits);
        if (counts.pops == 0 || counts.vanishes == 0)
            ok = false, std::printf("  %s: no pop or no vanish happened\n", name.c_str());
        // A leak of even a few bytes a key would show over the run.
        if (hi - lo > 1024)
            ok = false, std::printf("  %s: memory grew by %ld kB during the run\n", name.c_str(), hi - lo);
    }
    std::printf("soak: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
