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

constexpr int kRate = 48000, kFrames = 240;
constexpr double kPeriodUs = 1e6 * kFrames / kRate;
constexpr std::int64_t kDelayUs = 30'000;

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

// A device driven by a thread of the test's, which can be told to hang.
struct FakeWorld {
    std::mutex mutex;
    std::condition_variable changed;
    int opens = 0, closes = 0;
    bool fail_open = false;
    bool hang_open = false, hang_close = false, stop_callbacks = false;
    bool released = false;  // lets a hanging call return at the end
    std::vector<std::string> said;
    std::atomic<float> peak{0};

    template <typename F>
    bool wait_for(F done) {
        std::unique_lock lock(mutex);
        for (int i = 0; i < 2000 && !done(); ++i) changed.wait_for(lock, std::chrono::milliseconds(10));
        return done();
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

class FakeDevice : public sdlhost::AudioDevice {
public:
    explicit FakeDevice(std::shared_ptr<FakeWorld> world) : world_(std::move(world)) {}
    ~FakeDevice() override { close(); }
    std::string open(int, int frames, Fill fill) override {
        std::unique_lock lock(world_->mutex);
        ++world_->opens;
        world_->changed.notify_all();
        if (world_->hang_open) world_->changed.wait(lock, [&] { return world_->released; });
        if (world_->fail_open) return "no such card";
        running_ = true;
        thread_ = std::thread([this, frames, fill] {
            std::vector<float> buffer(static_cast<std::size_t>(frames));
            while (running_) {
                if (!world_->stop_callbacks) {
                    fill(buffer.data(), frames);
                    for (float v : buffer) world_->peak = std::max(world_->peak.load(), std::abs(v));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        return {};
    }
    void close() override {
        if (!thread_.joinable()) return;
        {
            std::unique_lock lock(world_->mutex);
            if (world_->hang_close) world_->changed.wait(lock, [&] { return world_->released; });
        }
        running_ = false;
        thread_.join();
        std::lock_guard lock(world_->mutex);
        ++world_->closes;
        world_->changed.notify_all();
    }

private:
    std::shared_ptr<FakeWorld> world_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

std::unique_ptr<sdlhost::SpeakerOut> speaker(const std::shared_ptr<FakeWorld>& world) {
    sdlhost::SpeakerTiming timing;
    timing.idle_close_us = 100'000;
    timing.stuck_call_us = 300'000;
    timing.dead_stream_us = 300'000;
    timing.retry_us = 100'000;
    return std::make_unique<sdlhost::SpeakerOut>([world] { return std::make_unique<FakeDevice>(world); },
                                                 [world](const std::string& what) {
                                                     std::lock_guard lock(world->mutex);
                                                     world->said.push_back(what);
                                                     world->changed.notify_all();
                                                 },
                                                 timing);
}

TEST(SpeakerOut, LetsTheDeviceGoAtRestAndTakesItAgainForTheNextNote) {
    auto world = std::make_shared<FakeWorld>();
    auto out = speaker(world);
    out->start(100);
    ASSERT_TRUE(world->wait_for([&] { return world->opens == 1; }));
    out->set(440, sdlhost::monotonic_us());
    ASSERT_TRUE(world->wait_for([&] { return world->peak.load() > 0.1f; }));
    out->set(0, sdlhost::monotonic_us());
    ASSERT_TRUE(world->wait_for([&] { return world->closes == 1; }));
    out->set(660, sdlhost::monotonic_us());
    ASSERT_TRUE(world->wait_for([&] { return world->opens == 2; }));
    EXPECT_TRUE(out->close());
    EXPECT_EQ(world->closes, 2);
    EXPECT_TRUE(world->said.empty());
    EXPECT_FALSE(out->stopped());
}

TEST(SpeakerOut, NoDeviceMeansSilenceAndOneWord) {
    auto world = std::make_shared<FakeWorld>();
    world->fail_open = true;
    auto out = speaker(world);
    out->start(30);
    ASSERT_TRUE(world->wait_for([&] { return world->said.size() == 1; }));
    for (int i = 0; i < 5; ++i) out->set(440 + i, sdlhost::monotonic_us());
    EXPECT_TRUE(out->close());
    EXPECT_EQ(world->opens, 1);
    ASSERT_EQ(world->said.size(), 1u);
    EXPECT_NE(world->said[0].find("no sound (no such card)"), std::string::npos);
}

struct HangCase {
    const char* name;
    bool hang_open, hang_close, stop_callbacks;
};

void PrintTo(const HangCase& c, std::ostream* os) {
    *os << c.name;
}

class SpeakerOutHang : public testing::TestWithParam<HangCase> {};

// The caller's thread goes on; the device's trouble is said once; closing
// gives up on a device that does not answer instead of waiting for it.
TEST_P(SpeakerOutHang, CostsTheSoundNeverTheCaller) {
    const HangCase& c = GetParam();
    auto world = std::make_shared<FakeWorld>();
    world->hang_close = c.hang_close;
    world->stop_callbacks = c.stop_callbacks;
    auto out = speaker(world);
    world->hang_open = c.hang_open;
    out->start(30);
    ASSERT_TRUE(world->wait_for([&] { return world->opens == 1; }));
    for (int i = 0; i < 200; ++i) out->set(i % 2 ? 0.0 : 500.0, sdlhost::monotonic_us());  // never blocks
    ASSERT_TRUE(world->wait_for([&] { return !world->said.empty(); }));
    EXPECT_TRUE(out->stopped());
    EXPECT_FALSE(out->close()) << "the device is still busy";
    ASSERT_EQ(world->said.size(), 1u);
    EXPECT_NE(world->said[0].find("does not answer"), std::string::npos) << world->said[0];
    world->release();  // the fake's threads may end now
    out.reset();
}

INSTANTIATE_TEST_SUITE_P(Device, SpeakerOutHang,
                         testing::Values(HangCase{"opening_hangs", true, false, false},
                                         HangCase{"stream_stops_and_close_hangs", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// SDL's own device on its dummy driver: the samples it asks for are the
// samples it made room for. A driver free to pick another buffer size handed
// us 256 frames to fill in a buffer made for the 240 asked for, and the
// overrun corrupted the heap.
TEST(SdlAudioDevice, FillsExactlyTheBufferItAskedFor) {
    ASSERT_EQ(::setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    auto device = sdlhost::make_sdl_audio_device();
    std::mutex mutex;
    std::condition_variable filled;
    std::vector<int> sizes;
    std::string why = device->open(sdlhost::SpeakerOut::kRate, sdlhost::SpeakerOut::kFrames, [&](float* out, int n) {
        std::fill(out, out + n, 0.0f);
        std::lock_guard lock(mutex);
        sizes.push_back(n);
        filled.notify_all();
    });
    ASSERT_EQ(why, "");
    {
        std::unique_lock lock(mutex);
        filled.wait_for(lock, std::chrono::seconds(10), [&] { return sizes.size() >= 3; });
    }
    device->close();
    device.reset();
    ASSERT_GE(sizes.size(), 3u);
    for (int n : sizes) EXPECT_EQ(n, sdlhost::SpeakerOut::kFrames);
}
