#include "hosts/sdl/audio.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "hosts/common/synth.h"
#include "hosts/sdl/tone_schedule.h"

namespace sdlhost {

std::int64_t monotonic_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

enum class Phase { Idle, Opening, Open, Closing };

}  // namespace

// What the program's thread, the worker, the watchdog and the device's
// thread share. Nobody holds the mutex across a device call.
struct SpeakerOut::Shared {
    Say say;
    SpeakerTiming timing;
    float amplitude = 0;

    std::mutex mutex;
    std::condition_variable wake;  // the worker and the watchdog wait on it
    std::vector<ToneChange> incoming;
    bool want_device = false;          // a tone waits for a device
    std::int64_t silent_since_us = 0;  // -1 while a tone sounds
    bool quitting = false;
    bool finished = false;  // the worker has let the device go
    Phase phase = Phase::Idle;
    std::int64_t phase_since_us = 0;
    bool available = false;    // the device opened once
    bool unavailable = false;  // it never did: play silently for good
    bool lost = false;         // the sound stopped and is not back
    bool drop_device = false;  // the watchdog found the stream dead
    bool look = false;         // the sound system says a device went away
    bool said_none = false;    // said there is no sound while the first device hung
    std::int64_t retry_at_us = 0;

    // the device's thread
    std::atomic<std::int64_t> last_fill_us{0};
    std::atomic<unsigned> buffers{0};
    std::atomic<bool> last_buffer_quiet{true};
    std::atomic<bool> hush{false};  // the end: silence at once
    std::atomic<std::int64_t> late{0};
    std::int64_t late_before = 0;  // from devices already let go
    std::unique_ptr<hosts::SpeakerSynth> synth;
    std::unique_ptr<ToneSchedule> schedule;
    AudioDevice* poke_device = nullptr;  // a device that writes ahead, while open

    void tell(const std::string& what) {  // mutex held
        if (say)
            say(what);
        else
            std::cerr << "tizzymop: " << what << '\n';
    }

    // Each stop is said once, however many attempts to get the sound back fail.
    void tell_lost(const std::string& why) {  // mutex held
        if (lost) return;
        lost = true;
        tell("the sound stopped (" + why + "); playing on silently until it is back");
    }

    void set_phase(Phase p) {  // mutex held
        phase = p;
        phase_since_us = monotonic_us();
        wake.notify_all();
    }

    void fill(float* out, int frames) {
        const std::int64_t now = monotonic_us();
        last_fill_us.store(now);
        {
            std::lock_guard lock(mutex);
            for (const ToneChange& c : incoming) schedule->add(c);
            incoming.clear();
        }
        if (hush.load()) schedule->hush(*synth);
        schedule->render(*synth, out, frames, now);
        late.store(late_before + schedule->late());
        float peak = 0;
        for (int i = 0; i < frames; ++i) peak = std::max(peak, std::abs(out[i]));
        bool quiet = schedule->idle() && peak < 1e-4f;
        {
            std::lock_guard lock(mutex);
            quiet = quiet && incoming.empty();
        }
        last_buffer_quiet.store(quiet);
        buffers.fetch_add(1);
    }

    // For a device that writes ahead: the changes, and whether to hush.
    bool take(std::vector<ToneChange>& to) {
        last_fill_us.store(monotonic_us());
        std::lock_guard lock(mutex);
        to.insert(to.end(), incoming.begin(), incoming.end());
        incoming.clear();
        return hush.load();
    }

    void wrote(bool at_rest, std::int64_t late_now) {
        late.store(late_before + late_now);
        last_buffer_quiet.store(at_rest);
        buffers.fetch_add(1);
    }

    std::string open_device(AudioDevice& device) {
        std::string why;
        if (device.writes_ahead()) {
            why = device.open_ahead(kRate,
                                    amplitude,
                                    {[this](std::vector<ToneChange>& to) { return take(to); },
                                     [this](bool at_rest, std::int64_t n) { wrote(at_rest, n); }});
            if (device.writes_ahead()) return why;
        }
        return device.open(kRate, kFrames, [this](float* out, int n) { fill(out, n); });
    }

    // Runs the device's whole life; only this thread calls it.
    void work(const MakeAudioDevice& make_device) {
        std::unique_ptr<AudioDevice> device = make_device();
        std::unique_lock lock(mutex);
        bool first = true;
        std::int64_t next_look_us = 0;
        while (!quitting) {
            std::int64_t now = monotonic_us();
            if (phase == Phase::Idle && !unavailable && (first || want_device) && now >= retry_at_us) {
                synth = std::make_unique<hosts::SpeakerSynth>(kRate);
                synth->set_amplitude(amplitude);
                schedule = std::make_unique<ToneSchedule>(kRate, hosts::kSpeakerDelayUs);
                last_fill_us.store(now);
                set_phase(Phase::Opening);
                lock.unlock();
                std::string why = open_device(*device);
                lock.lock();
                want_device = false;
                if (why.empty()) {
                    if (device->writes_ahead()) {
                        poke_device = device.get();
                        if (!incoming.empty()) device->poke();
                    }
                    last_fill_us.store(monotonic_us());
                    set_phase(Phase::Open);
                    if (lost) {
                        lost = false;
                        tell(said_none ? "the sound works after all" : "the sound is back");
                        said_none = false;
                    }
                    available = true;
                } else {
                    set_phase(Phase::Idle);
                    incoming.clear();
                    if (first) {
                        unavailable = true;
                        if (!said_none) tell("no sound (" + why + "); playing silently");
                    } else {
                        tell_lost(why);
                        retry_at_us = monotonic_us() + timing.retry_us;
                    }
                }
                first = false;
                continue;
            }
            if (phase == Phase::Open && (look || now >= next_look_us)) {
                look = false;
                next_look_us = now + timing.check_us;
                lock.unlock();
                bool gone = device->gone();
                lock.lock();
                if (gone) {
                    tell_lost("the sound server went away");
                    drop_device = true;
                    retry_at_us = 0;  // the next note tries again at once
                }
            }
            bool idle_due = silent_since_us >= 0 && now >= silent_since_us + timing.idle_close_us;
            if (phase == Phase::Open && (drop_device || idle_due)) {
                drop_device = false;
                set_phase(Phase::Closing);
                poke_device = nullptr;
                lock.unlock();
                device->close();
                lock.lock();
                late_before = late.load();
                set_phase(Phase::Idle);
                continue;
            }
            auto at = [](std::int64_t us) {
                return std::chrono::steady_clock::time_point(std::chrono::microseconds(us));
            };
            if (want_device && phase == Phase::Idle && !unavailable)
                wake.wait_until(lock, at(retry_at_us));
            else if (phase == Phase::Open)
                wake.wait_until(lock,
                                at(silent_since_us >= 0 ? std::min(next_look_us, silent_since_us + timing.idle_close_us)
                                                        : next_look_us));
            else
                wake.wait(lock);
        }
        if (phase == Phase::Open) {
            // The tone stops and the cone settles before the device goes, but
            // no longer than a blink: closing must feel immediate.
            unsigned before = buffers.load();
            hush.store(true);
            set_phase(Phase::Closing);
            // One that writes ahead hushes itself as it closes.
            bool wait = !device->writes_ahead();
            poke_device = nullptr;
            lock.unlock();
            for (int waited_ms = 0; wait && waited_ms < 60; ++waited_ms) {
                if (buffers.load() > before + 1 && last_buffer_quiet.load()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            device->close();
        } else {
            lock.unlock();
        }
        device.reset();
        lock.lock();
        finished = true;
        set_phase(Phase::Idle);
    }

    // Notices a device that stopped answering; never touches it.
    void watch() {
        std::unique_lock lock(mutex);
        std::int64_t last_woke_us = monotonic_us();
        Phase last_phase = phase;
        while (!quitting) {
            std::int64_t now = monotonic_us();
            if (last_phase != Phase::Idle && now - last_woke_us > timing.asleep_us) {
                // Nobody ran, the device's thread included: count afresh.
                last_fill_us.store(now);
                phase_since_us = now;
            }
            last_woke_us = now;
            last_phase = phase;
            bool in_call = phase == Phase::Opening || phase == Phase::Closing;
            bool call_stuck = in_call && now - phase_since_us > timing.stuck_call_us;
            bool stream_dead = phase == Phase::Open && now - last_fill_us.load() > timing.dead_stream_us;
            if ((call_stuck || stream_dead) && !lost) {
                if (available) {
                    tell_lost("the sound device does not answer");
                } else {
                    lost = said_none = true;
                    tell("no sound (the sound device does not answer); playing silently");
                }
            }
            if (stream_dead && !drop_device) {
                drop_device = true;
                wake.notify_all();
            }
            if (phase == Phase::Idle)
                wake.wait(lock);
            else
                wake.wait_for(lock, std::chrono::milliseconds(250));
        }
    }
};

SpeakerOut::SpeakerOut(MakeAudioDevice make_device, Say say, SpeakerTiming timing)
    : shared_(std::make_shared<Shared>()), make_device_(std::move(make_device)) {
    shared_->say = std::move(say);
    shared_->timing = timing;
}

SpeakerOut::~SpeakerOut() {
    close();
}

void SpeakerOut::start(int volume) {
    if (started_) return;
    started_ = true;
    shared_->amplitude = hosts::amplitude_for_volume(volume);
    shared_->silent_since_us = monotonic_us();
    // Signals are for the program's thread, which acts on them; the sound
    // threads, and the sound library's own threads they start, leave them be.
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD, SIGALRM, SIGWINCH}) sigaddset(&block, s);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    std::shared_ptr<Shared> s = shared_;
    std::thread([s, make = make_device_] { s->work(make); }).detach();
    std::thread([s] { s->watch(); }).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void SpeakerOut::set(double hz, std::int64_t at_us) {
    if (!started_ || closed_) return;
    Shared& s = *shared_;
    std::lock_guard lock(s.mutex);
    if (s.unavailable) return;
    s.silent_since_us = hz > 0 ? -1 : at_us;
    if (s.phase == Phase::Idle || s.phase == Phase::Closing) {
        if (hz <= 0) return;  // at rest already
        s.incoming.clear();   // the next device starts with this note
        s.want_device = true;
        s.wake.notify_all();
    }
    // With no stream to take them, changes would pile up.
    if (s.incoming.size() >= 4096) s.incoming.erase(s.incoming.begin(), s.incoming.begin() + 2048);
    s.incoming.push_back({at_us, hz});
    // The worker sees a rest begin at its next look, soon enough for a
    // close five seconds on; waking it for every note would cost more.
    if (s.poke_device) s.poke_device->poke();
}

bool SpeakerOut::close(std::int64_t patience_us) {
    if (!started_) return true;
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    if (closed_) return s.finished;
    closed_ = true;
    s.quitting = true;
    s.wake.notify_all();
    // A device known to be stuck gets no more of our time.
    if (s.lost) patience_us = std::min<std::int64_t>(patience_us, 50'000);
    s.wake.wait_for(lock, std::chrono::microseconds(patience_us), [&] { return s.finished; });
    return s.finished;
}

void SpeakerOut::device_removed() {
    if (!started_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->look = true;
    shared_->wake.notify_all();
}

bool SpeakerOut::stopped() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->lost;
}

std::int64_t SpeakerOut::late_changes() const {
    return shared_->late.load();
}

}  // namespace sdlhost
