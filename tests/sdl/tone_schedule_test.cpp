// Pitch changes land at the sample that stands for their moment, however
// the audio callbacks fall.
#include "hosts/sdl/tone_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 48000, kFrames = 256;
constexpr double kPeriodUs = 1e6 * kFrames / kRate;

// Notes where in the stream each change took effect.
struct RecordingSynth {
    std::int64_t frames = 0;
    std::vector<std::pair<std::int64_t, double>> changes;
    void render(float*, int n) { frames += n; }
    void set_frequency(double hz) { changes.emplace_back(frames, hz); }
};

struct Playback {
    RecordingSynth synth;
    std::vector<std::int64_t> callback_us;  // when each buffer was asked for
};

// Plays the changes through callbacks at the given times; a change is known
// to the callback only once its time has come.
Playback play(const std::vector<sdlhost::ToneChange>& changes, const std::vector<std::int64_t>& callbacks) {
    Playback run;
    sdlhost::ToneSchedule schedule(kRate);
    std::vector<float> buffer(kFrames);
    std::size_t next = 0;
    for (std::int64_t t : callbacks) {
        while (next < changes.size() && changes[next].us <= t) schedule.add(changes[next++]);
        schedule.render(run.synth, buffer.data(), kFrames, t);
        run.callback_us.push_back(t);
    }
    return run;
}

std::vector<std::int64_t> regular(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> t;
    for (int k = 0; from + k * kPeriodUs < to; ++k) t.push_back(from + std::llround(k * kPeriodUs));
    return t;
}

const std::vector<sdlhost::ToneChange> kTune = {
    {20'000, 440},
    {70'000, 0},
    {71'000, 880},
    {73'500, 0},
    {128'000, 3000},
    {128'700, 0},
};

void expect_spacing_kept(const std::vector<sdlhost::ToneChange>& tune, const Playback& run, double tolerance_frames) {
    ASSERT_EQ(run.synth.changes.size(), tune.size());
    for (std::size_t i = 0; i < tune.size(); ++i) {
        EXPECT_EQ(run.synth.changes[i].second, tune[i].hz);
        if (i == 0) continue;
        double asked = (tune[i].us - tune[i - 1].us) * kRate / 1e6;
        double got = static_cast<double>(run.synth.changes[i].first - run.synth.changes[i - 1].first);
        EXPECT_NEAR(got, asked, tolerance_frames) << "change " << i;
    }
}

TEST(ToneSchedule, RegularCallbacksKeepTheSpacingToASample) {
    expect_spacing_kept(kTune, play(kTune, regular(3'000, 300'000)), 1.0);
}

TEST(ToneSchedule, CallbacksThatJitterStillKeepTheSpacing) {
    std::vector<std::int64_t> t = regular(3'000, 1'200'000);
    std::minstd_rand random(7);
    std::uniform_int_distribution<int> jitter(-1000, 1000);  // +-1 ms
    for (auto& when : t) when += jitter(random);
    // a quick run of notes, so some fall at the very end of a buffer
    std::vector<sdlhost::ToneChange> tune;
    for (int i = 0; i < 300; ++i) tune.push_back({20'000 + i * 3'100 + i * i * 37 % 1'500, i % 2 ? 0.0 : 400.0 + i});
    expect_spacing_kept(tune, play(tune, t), 0.25e-3 * kRate);
}

TEST(ToneSchedule, ChangeIsPlayedWithinEightMillisecondsOfTheCall) {
    Playback run = play(kTune, regular(3'000, 300'000));
    ASSERT_EQ(run.synth.changes.size(), kTune.size());
    for (std::size_t i = 0; i < kTune.size(); ++i) {
        std::size_t buffer = static_cast<std::size_t>(run.synth.changes[i].first / kFrames);
        std::int64_t rendered_at = run.callback_us[buffer];
        EXPECT_GE(rendered_at, kTune[i].us) << "change " << i;
        EXPECT_LE(rendered_at - kTune[i].us, 8'000) << "change " << i;
    }
}

TEST(ToneSchedule, NoteThatOpensTheDeviceKeepsItsLength) {
    // the device takes 12 ms to ask for its first buffer
    Playback run = play({{1'000, 320}, {55'925, 0}, {60'000, 880}}, regular(13'000, 200'000));
    ASSERT_EQ(run.synth.changes.size(), 3u);
    EXPECT_EQ(run.synth.changes[0].first, 0);
    // within a millisecond: the clock eases back to its usual delay meanwhile
    EXPECT_NEAR(static_cast<double>(run.synth.changes[1].first), 54.925e3 * kRate / 1e6, 48);
    EXPECT_NEAR(static_cast<double>(run.synth.changes[2].first), 59e3 * kRate / 1e6, 48);
}

TEST(ToneSchedule, AfterAStallNothingIsLostAndTimingResumes) {
    std::vector<std::int64_t> t = regular(3'000, 60'000);
    std::vector<std::int64_t> later = regular(200'000, 400'000);  // the device stopped asking for 140 ms
    t.insert(t.end(), later.begin(), later.end());
    std::vector<sdlhost::ToneChange> tune = {{20'000, 440}, {90'000, 0}, {100'000, 660}, {250'000, 0}, {300'000, 990}};
    Playback run = play(tune, t);
    ASSERT_EQ(run.synth.changes.size(), tune.size());
    for (std::size_t i = 0; i < tune.size(); ++i) EXPECT_EQ(run.synth.changes[i].second, tune[i].hz);
    double got = static_cast<double>(run.synth.changes[4].first - run.synth.changes[3].first);
    EXPECT_NEAR(got, 50e3 * kRate / 1e6, 1.0);
    // the ones that came during the stall are played as soon as it ends
    std::size_t first_after = t.size() - later.size();
    EXPECT_LE(run.synth.changes[1].first, static_cast<std::int64_t>((first_after + 1) * kFrames));
}

}  // namespace
