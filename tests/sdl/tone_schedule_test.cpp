// Pitch changes are heard at their stamp plus one fixed delay, however the
// audio callbacks fall; and the sound device lives on a thread of its own,
// so a device that hangs never holds up the caller.
#include "hosts/sdl/tone_schedule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "hosts/sdl/audio.h"

namespace {

constexpr int kRate = sdlhost::SpeakerOut::kRate, kFrames = sdlhost::SpeakerOut::kFrames;
constexpr double kPeriodUs = 1e6 * kFrames / kRate;
constexpr std::int64_t kDelayUs = hosts::kSpeakerDelayUs;

// Notes where in the stream each change took effect.
struct RecordingSynth {
    std::int64_t frames = 0;
    std::vector<std::pair<std::int64_t, double>> changes;
    void render(float*, int n) { frames += n; }
    void set_frequency(double hz) { changes.emplace_back(frames, hz); }
};

struct Change {
    std::int64_t stamp_us;
    double hz;
    std::int64_t known_us;  // when it reaches the schedule: a slow picture makes it later than its stamp
};

struct Playback {
    RecordingSynth synth;
    std::vector<std::int64_t> callback_us;  // when each buffer was asked for
    std::int64_t late = 0;
    // when each change was rendered: its buffer's callback plus its place in it
    std::vector<double> rendered_us;
};

Playback play(const std::vector<Change>& changes, const std::vector<std::int64_t>& callbacks) {
    Playback run;
    sdlhost::ToneSchedule schedule(kRate, kDelayUs);
    std::vector<float> buffer(kFrames);
    std::size_t next = 0;
    for (std::int64_t t : callbacks) {
        while (next < changes.size() && changes[next].known_us <= t)
            schedule.add({changes[next].stamp_us, changes[next].hz}), ++next;
        std::size_t before = run.synth.changes.size();
        std::int64_t first_frame = run.synth.frames;
        schedule.render(run.synth, buffer.data(), kFrames, t);
        for (std::size_t i = before; i < run.synth.changes.size(); ++i)
            run.rendered_us.push_back(static_cast<double>(t) +
                                      static_cast<double>(run.synth.changes[i].first - first_frame) * 1e6 / kRate);
        run.callback_us.push_back(t);
    }
    run.late = schedule.late();
    return run;
}

// Callbacks a period apart from `from`, the stream's clock running `speed`
// times the nominal rate, with some jitter and an optional burst at the start.
std::vector<std::int64_t> callbacks(std::int64_t from, std::int64_t to, double speed, int jitter_us, int burst) {
    std::vector<std::int64_t> t;
    std::minstd_rand random(11);
    std::uniform_int_distribution<int> jitter(-jitter_us, jitter_us);
    for (int i = 0; i < burst; ++i) t.push_back(from);
    for (int k = 1; from + k * kPeriodUs / speed < to; ++k)
        t.push_back(from + std::llround(k * kPeriodUs / speed) + (jitter_us ? jitter(random) : 0));
    return t;
}

// A pop-like tune: notes of ten ticks and rests of three, each change known
// up to 16 ms after its stamp, as when a picture was being shown.
std::vector<Change> tune(std::int64_t from) {
    std::vector<Change> c;
    std::minstd_rand random(5);
    std::uniform_int_distribution<int> lag(0, 16'000);
    std::int64_t t = from;
    for (int i = 0; i < 12; ++i) {
        c.push_back({t, 300.0 + 50 * i, 0});
        t += 549'254;
        c.push_back({t, 0, 0});
        t += 164'776;
    }
    for (auto& change : c) change.known_us = change.stamp_us + lag(random);
    return c;
}

struct TimingCase {
    const char* name;
    double speed;
    int jitter_us;
    int burst;
    bool on_time;  // callbacks that stand for the real time: heard at stamp + delay
};

void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

class ToneScheduleTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(ToneScheduleTiming, EveryChangeKeepsItsPlaceAndNoneIsLate) {
    const TimingCase& c = GetParam();
    std::vector<Change> changes = tune(1'000'000);
    Playback run = play(changes, callbacks(400'000, 11'000'000, c.speed, c.jitter_us, c.burst));
    ASSERT_EQ(run.synth.changes.size(), changes.size());
    EXPECT_EQ(run.late, 0);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(run.synth.changes[i].second, changes[i].hz);
        if (c.on_time) {
            // heard at its stamp plus the delay, to 2 ms, never before it
            double heard_after = run.rendered_us[i] - static_cast<double>(changes[i].stamp_us);
            EXPECT_NEAR(heard_after, kDelayUs, 2'000) << "change " << i;
        }
        if (i == 0) continue;
        // each note and rest as long as the program made it, to 2 ms
        double asked_us = static_cast<double>(changes[i].stamp_us - changes[i - 1].stamp_us);
        double got_us = static_cast<double>(run.synth.changes[i].first - run.synth.changes[i - 1].first) * 1e6 / kRate;
        EXPECT_NEAR(got_us, asked_us, 2'000) << "change " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Callbacks, ToneScheduleTiming,
                         testing::Values(TimingCase{"regular", 1.0, 0, 0, true},
                                         TimingCase{"jittering_1ms", 1.0, 1'000, 0, true},
                                         TimingCase{"burst_at_start", 1.0, 500, 4, true},
                                         TimingCase{"card_a_little_fast", 1.0003, 500, 0, true},
                                         TimingCase{"card_a_little_slow", 0.9997, 500, 0, true},
                                         // SDL's file driver sleeps a little more than a buffer each time
                                         TimingCase{"slow_file_driver", 0.98, 200, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToneSchedule, NoteThatOpensTheDeviceKeepsItsLength) {
    // the device asks for its first buffer 40 ms after the note
    std::vector<Change> changes = {{1'000, 320, 1'000}, {55'925, 0, 55'925}, {60'000, 880, 60'000}};
    Playback run = play(changes, callbacks(41'000, 300'000, 1.0, 0, 0));
    ASSERT_EQ(run.synth.changes.size(), 3u);
    EXPECT_EQ(run.synth.changes[0].first, 0);
    // to a thousandth, while the clock eases toward its usual delay
    EXPECT_NEAR(static_cast<double>(run.synth.changes[1].first), 54.925e3 * kRate / 1e6, 3);
    EXPECT_NEAR(static_cast<double>(run.synth.changes[2].first), 59e3 * kRate / 1e6, 3);
}

TEST(ToneSchedule, ALongRestTakesTheClockAfresh) {
    // the stream stalls for 150 ms in a tone, which is then played late, but
    // whole; after a rest of a second the next note is on time again
    std::vector<std::int64_t> t = callbacks(3'000, 100'000, 1.0, 0, 0);
    std::vector<std::int64_t> later = callbacks(250'000, 3'000'000, 1.0, 0, 0);
    t.insert(t.end(), later.begin(), later.end());
    std::vector<Change> changes = {{40'000, 440, 40'000}, {140'000, 0, 140'000}, {1'500'000, 660, 1'500'000}};
    Playback run = play(changes, t);
    ASSERT_EQ(run.synth.changes.size(), 3u);
    EXPECT_NEAR(static_cast<double>(run.synth.changes[1].first - run.synth.changes[0].first), 100e3 * kRate / 1e6, 6);
    EXPECT_NEAR(run.rendered_us[2] - 1'500'000, kDelayUs, 2'000);
}

TEST(ToneSchedule, AStoppedProgramDoesNotHoldItsToneAfterwards) {
    // SIGSTOP for 20 s in a tone: afterwards the tone ends and the next note
    // starts at their stamps plus the delay, not 20 s later
    std::vector<std::int64_t> t = callbacks(3'000, 100'000, 1.0, 0, 0);
    std::vector<std::int64_t> later = callbacks(20'100'000, 22'000'000, 1.0, 0, 0);
    t.insert(t.end(), later.begin(), later.end());
    std::vector<Change> changes = {
        {40'000, 440, 40'000}, {20'150'000, 0, 20'150'000}, {20'500'000, 660, 20'500'000}, {20'600'000, 0, 20'600'000}};
    Playback run = play(changes, t);
    ASSERT_EQ(run.synth.changes.size(), 4u);
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_NEAR(run.rendered_us[i] - static_cast<double>(changes[i].stamp_us), kDelayUs, 2'000) << "change " << i;
}

}  // namespace
