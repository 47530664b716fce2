// The speaker on the sound card. Each pitch change carries the program's own
// time and is heard one fixed delay after it. Every call into the sound
// device is made on a worker thread: a sound server that stops answering
// holds up that thread and costs the sound, never the toy. The device is let
// go after five seconds of rest (an open stream wakes the process and the
// sound server many times a second) and taken again for the next note.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/common/host_rules.h"
#include "hosts/sdl/tone_schedule.h"

namespace sdlhost {

std::int64_t monotonic_us();

// A sound device that pulls samples from fill on a thread of its own. Any
// call may block for as long as the sound server likes.
class AudioDevice {
public:
    using Fill = std::function<void(float* out, int frames)>;
    virtual ~AudioDevice() = default;
    // Starts playing at once; empty on success, else why not.
    virtual std::string open(int rate, int frames, Fill fill) = 0;
    // Returns once fill is called no more.
    virtual void close() = 0;
    // Whether the device was taken away under us (its server went away); it
    // may go on asking for samples that nobody hears. Never blocks.
    virtual bool gone() { return false; }

    // A device that is handed its audio well ahead of when it is heard
    // takes the changes themselves and renders them where they fall.
    struct Changes {
        // Moves the changes that came since the last call into to (and says
        // the device is alive); true once the speaker is to fall silent.
        std::function<bool(std::vector<ToneChange>& to)> take;
        // After each write: whether the speaker is at rest, and the changes
        // heard late so far.
        std::function<void(bool at_rest, std::int64_t late)> wrote;
    };
    // May turn false in open_ahead: open() is then the way.
    virtual bool writes_ahead() const { return false; }
    virtual std::string open_ahead(int /*rate*/, float /*amplitude*/, Changes) { return "not supported"; }
    // A change is waiting to be taken. Any thread; never blocks.
    virtual void poke() {}
};

using MakeAudioDevice = std::function<std::unique_ptr<AudioDevice>()>;

struct SpeakerTiming {
    std::int64_t idle_close_us = hosts::kIdleCloseUs;
    // A device call this long, or a stream that asks for nothing this long,
    // means the sound is gone. A sound server may take two seconds to ask
    // for more after the first buffer of a stream.
    std::int64_t stuck_call_us = 2'000'000;
    std::int64_t dead_stream_us = 4'000'000;
    std::int64_t retry_us = 2'000'000;  // between attempts to get a lost device back
    std::int64_t check_us = 250'000;    // how often an open device is asked whether it is still there
    // A watchdog that wakes this late was stopped with the whole program
    // (SIGSTOP, a sleeping machine): the device is not to blame for that.
    std::int64_t asleep_us = 1'000'000;
};

class SpeakerOut {
public:
    using Say = std::function<void(const std::string&)>;
    // say reports that there is no sound, once; that it stopped, once each
    // time it does; and that it is back.
    // make_device is called on the worker, once: finding the device may
    // mean loading the sound libraries, which the window must not wait for.
    explicit SpeakerOut(MakeAudioDevice make_device, Say say = {}, SpeakerTiming timing = {});
    ~SpeakerOut();
    SpeakerOut(const SpeakerOut&) = delete;
    SpeakerOut& operator=(const SpeakerOut&) = delete;

    // Opens the device on the worker and returns at once.
    void start(int volume);
    // Never waits on the device.
    void set(double hz, std::int64_t at_us);
    // Silences the speaker and lets the device go, waiting for it at most
    // patience_us (not at all once it is known to be stuck). False when the
    // device was still busy: the sound system must then be left alone.
    bool close(std::int64_t patience_us = 300'000);

    // The sound system says a device went away: look at ours now.
    void device_removed();

    // Whether the sound stopped after it had started and is not back (a
    // stuck or lost device).
    bool stopped() const;
    // Changes heard late, for the figures.
    std::int64_t late_changes() const;

    static constexpr int kRate = 48000;
    // 10 ms: SDL asks a sound server for a buffer this long, and each one
    // wakes the server and us (5 ms cost a fifth of a core between them).
    // The delay still covers one with a change that comes 16 ms after its
    // stamp. A whole number of milliseconds, which drivers that pace
    // themselves by the millisecond (disk) keep in time.
    static constexpr int kFrames = 480;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    MakeAudioDevice make_device_;
    bool started_ = false;
    bool closed_ = false;
};

}  // namespace sdlhost
