// The rule that turns the program's busy waits into sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/pc.h"
#include "platform/run.h"

namespace {

// A clock that only moves when the platform sleeps, and a log of what the
// host was asked to do.
class CountingHost : public host::Host {
public:
    host::Counts now() override { return clock; }
    host::ClockStart clock_start() override { return {10LL * 3600 * host::kCountsPerSecond, 0}; }
    void wait_until(host::Counts deadline) override {
        log.push_back("wait");
        ++waits;
        clock = std::max(clock, deadline);
    }
    bool next_input(host::Input&) override { return false; }
    void present(const host::Screen&) override { log.push_back("present"); }
    void speaker(double, host::Counts) override {}

    host::Counts clock = 0;
    int waits = 0;
    std::vector<std::string> log;
};

void run(CountingHost& host, const std::function<void()>& code) {
    platform::run_program(host, {}, {"T"}, [&](int, char**) { code(); });
}

void start_graphics() {
    bgi::registerbgidriver(bgi::EGAVGA_driver);
    std::int16_t driver = bgi::VGA, mode = 2;
    bgi::initgraph(&driver, &mode, "");
}

}  // namespace

TEST(BusyWait, AClockLoopSleepsOncePerTick) {
    CountingHost host;
    run(host, [] {
        std::int32_t end = pc::biostime(0, 0) + 20;
        while (pc::biostime(0, 0) < end) {
        }
    });
    EXPECT_GE(host.waits, 20);
    EXPECT_LE(host.waits, 21);
}

TEST(BusyWait, ALoopThatDrawsBetweenPollsIsNeverSlowed) {
    CountingHost host;
    run(host, [] {
        start_graphics();
        for (int i = 0; i < 1000; ++i) {
            bgi::line(0, i % 480, 639, i % 480);
            pc::biostime(0, 0);
            pc::bioskey(1);
        }
    });
    EXPECT_EQ(host.waits, 0);
}

TEST(BusyWait, TheNewPictureIsShownBeforeSleeping) {
    CountingHost host;
    run(host, [] {
        start_graphics();
        bgi::bar(0, 0, 10, 10);
        std::int32_t end = pc::biostime(0, 0) + 2;
        while (pc::biostime(0, 0) < end) pc::kbhit();
    });
    auto first_wait = std::find(host.log.begin(), host.log.end(), "wait");
    ASSERT_NE(first_wait, host.log.end());
    EXPECT_NE(std::find(host.log.begin(), first_wait, "present"), first_wait);
    // Nothing changed while it slept: no picture between the sleeps.
    EXPECT_EQ(std::count(first_wait, host.log.end(), std::string("present")), 1);  // the last one, at the end
}
