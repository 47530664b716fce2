// The sound device lives on a thread of its own, so a device that hangs
// never holds up the caller; SDL's own device fills what it asked for.
#include "hosts/sdl/audio.h"
#include "app/sdl_module.h"
#include "hosts/sdl/sdl_audio.h"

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

namespace {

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
    std::atomic<bool> gone{false};  // the server went away; the callbacks go on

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

    bool gone() override { return world_->gone.load(); }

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

// Finding the device may mean loading the sound libraries: that is the
// worker's business, never the caller's.
TEST(SpeakerOut, MakesItsDeviceOnTheWorker) {
    auto world = std::make_shared<FakeWorld>();
    std::atomic<std::thread::id> made_on{};
    sdlhost::SpeakerOut out([&] {
        made_on = std::this_thread::get_id();
        return std::make_unique<FakeDevice>(world);
    });
    out.start(30);
    ASSERT_TRUE(world->wait_for([&] { return world->opens == 1; }));
    EXPECT_NE(made_on.load(), std::this_thread::get_id());
    EXPECT_TRUE(out.close());
}

// This test program has no SDL module beside it, as a program whose module
// went missing: the sound is off, said once, and nothing else breaks.
TEST(SpeakerOut, WithoutTheModuleThereIsNoSoundAndOneWord) {
    auto world = std::make_shared<FakeWorld>();
    sdlhost::SpeakerOut out(sdlmodule::make_sound_device, [world](const std::string& what) {
        std::lock_guard lock(world->mutex);
        world->said.push_back(what);
        world->changed.notify_all();
    });
    out.start(30);
    ASSERT_TRUE(world->wait_for([&] { return world->said.size() == 1; }));
    out.set(440, sdlhost::monotonic_us());
    EXPECT_TRUE(out.close());
    ASSERT_EQ(world->said.size(), 1u);
    EXPECT_EQ(
        world->said[0].rfind("no sound (the sound module cannot be loaded: tizzymop-sdl.so is neither beside ", 0), 0u)
        << world->said[0];
}

// A server that goes away and comes back: one word for each, and the first
// note after it is back is heard.
TEST(SpeakerOut, ADeviceTakenAwayIsSaidOnceAndComesBackWithTheNextNote) {
    auto world = std::make_shared<FakeWorld>();
    auto out = speaker(world);
    out->start(100);
    ASSERT_TRUE(world->wait_for([&] { return world->opens == 1; }));
    out->set(440, sdlhost::monotonic_us());
    ASSERT_TRUE(world->wait_for([&] { return world->peak.load() > 0.1f; }));
    world->gone = true;
    ASSERT_TRUE(world->wait_for([&] { return world->closes == 1 && world->said.size() == 1; }));
    EXPECT_TRUE(out->stopped());
    EXPECT_NE(world->said[0].find("the sound stopped"), std::string::npos) << world->said[0];
    world->gone = false;
    {
        std::lock_guard lock(world->mutex);
        world->fail_open = true;  // not back yet
    }
    for (int opens = 2; opens <= 3; ++opens) {
        out->set(0, sdlhost::monotonic_us());
        out->set(500, sdlhost::monotonic_us());
        ASSERT_TRUE(world->wait_for([&] { return world->opens == opens; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the attempt fails; the next may come
    }
    {
        std::lock_guard lock(world->mutex);
        world->fail_open = false;
    }
    world->peak = 0;
    out->set(0, sdlhost::monotonic_us());
    out->set(660, sdlhost::monotonic_us());
    ASSERT_TRUE(world->wait_for([&] { return world->peak.load() > 0.1f; }));
    EXPECT_EQ(world->opens, 4);
    EXPECT_FALSE(out->stopped());
    EXPECT_TRUE(out->close());
    ASSERT_EQ(world->said.size(), 2u);
    EXPECT_EQ(world->said[1], "the sound is back");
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

// The end: what was last written to the device is silence, 10 ms of it, so
// the speaker's stop is not cut off as a click. Closed at many points of the
// wave, and while the device may be in the middle of a fill.
TEST(SpeakerOut, EndsOnTenMillisecondsOfSilence) {
    for (int round = 0; round < 40; ++round) {
        auto world = std::make_shared<FakeWorld>();
        std::vector<float> written;
        std::mutex written_mutex;
        auto out = std::make_unique<sdlhost::SpeakerOut>([&] {
            struct Recording : FakeDevice {
                Recording(std::shared_ptr<FakeWorld> w, std::vector<float>& into, std::mutex& m)
                    : FakeDevice(std::move(w)), into_(into), m_(m) {}
                std::string open(int rate, int frames, Fill fill) override {
                    return FakeDevice::open(rate, frames, [this, fill](float* o, int n) {
                        fill(o, n);
                        std::lock_guard lock(m_);
                        into_.insert(into_.end(), o, o + n);
                    });
                }
                std::vector<float>& into_;
                std::mutex& m_;
            };
            return std::make_unique<Recording>(world, written, written_mutex);
        });
        out->start(30);
        out->set(440 + 37 * round, sdlhost::monotonic_us());
        ASSERT_TRUE(world->wait_for([&] { return world->peak.load() > 0.05f; }));
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
        ASSERT_TRUE(out->close());
        out.reset();
        std::lock_guard lock(written_mutex);
        const int tail = sdlhost::SpeakerOut::kRate / 100;
        ASSERT_GE(written.size(), static_cast<std::size_t>(tail));
        float peak = 0;
        for (auto v = written.end() - tail; v != written.end(); ++v) peak = std::max(peak, std::abs(*v));
        EXPECT_LT(peak, 0.01f) << "round " << round;
    }
}
