// The clock across midnight: a pop and a rainbow keep their length.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/headless.h"

namespace {

// Every sound change of a run, as (tick since the pop began, pitch or 0).
std::vector<std::pair<long long, long long>> pop_tune(const headless::Result& r) {
    std::vector<std::pair<long long, long long>> tune;
    long long start = -1;
    for (const auto& c : r.trace) {
        if (c.call == "setbkcolor" && std::get<long long>(c.args[0]) == 1 && start < 0) start = c.tick;
        if (start < 0) continue;
        if (c.call == "sound") tune.emplace_back(c.tick - start, std::get<long long>(c.args[0]));
        if (c.call == "nosound") tune.emplace_back(c.tick - start, 0);
        if (c.call == "setbkcolor" && std::get<long long>(c.args[0]) == 7) {
            tune.emplace_back(c.tick - start, -1);
            break;
        }
    }
    return tune;
}

headless::Result pop_at(std::int64_t clock_seconds) {
    headless::Options options;
    options.clock_seconds = clock_seconds;
    std::string keys = "xa";
    for (int i = 0; i < 120; ++i) keys += "<up>";
    options.keys = keys;
    return headless::run(options, {});
}

}  // namespace

TEST(Midnight, APopAndRainbowAcrossMidnightKeepTheirLength) {
    auto by_day = pop_tune(pop_at(9 * 3600));
    ASSERT_GT(by_day.size(), 20u);
    // The burst and rainbow take about 13 s: start them 5 s before midnight.
    auto at_midnight = pop_at(23 * 3600 + 59 * 60 + 55);
    auto tune = pop_tune(at_midnight);
    EXPECT_EQ(tune, by_day);
    EXPECT_EQ(at_midnight.status, 0);
    // The whole run ends after midnight, not a day later.
    EXPECT_LT(host::us_of_counts(at_midnight.end), 60'000'000);
    EXPECT_GE(by_day.back().first, 230);  // about 240 ticks from blue to grey
}
