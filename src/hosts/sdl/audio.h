// The speaker on the sound card: pitch changes stamped with the time they
// were asked for, played at that same spacing a few milliseconds later. The
// device is let go after five seconds of rest (an open stream wakes the
// process 190 times a second) and taken again, in a millisecond or two, for
// the next note.
#pragma once

#include <atomic>

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/common/synth.h"
#include "hosts/sdl/tone_schedule.h"

namespace sdlhost {

std::int64_t monotonic_us();

class SpeakerOut {
public:
    SpeakerOut() = default;
    ~SpeakerOut();
    SpeakerOut(const SpeakerOut&) = delete;
    SpeakerOut& operator=(const SpeakerOut&) = delete;

    // Empty on success, else why there is no sound.
    std::string open(int volume);
    // Stops the tone, lets the cone come to rest, closes the device.
    void close();

    void set(double hz, std::int64_t at_us);

    // When the device may be let go (monotonic us), or -1 while it is needed.
    std::int64_t idle_close_due() const;
    void close_if_idle(std::int64_t now_us);

    // Peak of the square wave for a volume of 0..100: gentle at the default.
    static float amplitude_for_volume(int volume);

private:
    static void callback(void* self, Uint8* stream, int len);
    void fill(float* out, int frames);
    std::string start_device();
    void stop_device();

    bool available_ = false;  // a device could be opened at the start
    std::int64_t silent_since_us_ = -1;
    SDL_AudioDeviceID device_ = 0;
    // the audio thread's own while a device is open; the synth stays at rest between
    std::unique_ptr<hosts::SpeakerSynth> synth_;
    std::unique_ptr<ToneSchedule> schedule_;
    // what the last buffer was, for a quick and quiet close
    std::atomic<unsigned> buffers_{0};
    std::atomic<bool> last_buffer_quiet_{true};

    std::mutex mutex_;
    std::vector<ToneChange> incoming_;  // guarded by mutex_
};

}  // namespace sdlhost
