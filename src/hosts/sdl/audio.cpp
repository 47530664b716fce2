#include "hosts/sdl/audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sdlhost {

namespace {
constexpr int kRate = 48000;
constexpr int kFrames = 256;                      // 5.3 ms: a key is heard at once
constexpr std::int64_t kIdleCloseUs = 5'000'000;  // longer than a child's pause
}  // namespace

std::int64_t monotonic_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

float SpeakerOut::amplitude_for_volume(int volume) {
    double v = std::clamp(volume, 0, 100) / 100.0;
    return static_cast<float>(0.5 * std::pow(v, 1.5));
}

SpeakerOut::~SpeakerOut() {
    close();
}

std::string SpeakerOut::open(int volume) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    synth_ = std::make_unique<hosts::SpeakerSynth>(kRate);
    synth_->set_amplitude(amplitude_for_volume(volume));
    std::string why = start_device();
    if (!why.empty()) {
        synth_.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return why;
    }
    available_ = true;
    silent_since_us_ = monotonic_us();
    return {};
}

// Everything the callback needs is made before the device opens, and the
// device plays at once: one left paused fills the sound server with
// seconds of silence that every later note would wait behind.
std::string SpeakerOut::start_device() {
    schedule_ = std::make_unique<ToneSchedule>(kRate);
    incoming_.clear();
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;  // SDL converts if the card wants another rate
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kFrames;
    want.callback = &SpeakerOut::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) return SDL_GetError();
    SDL_PauseAudioDevice(device_, 0);
    return {};
}

void SpeakerOut::stop_device() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);  // waits for the callback to finish
    device_ = 0;
}

void SpeakerOut::close() {
    if (device_ != 0) {
        // The tone stops and the cone settles before the device goes, but
        // no longer than a blink: closing must feel immediate.
        unsigned before = buffers_.load();
        set(0, monotonic_us());
        for (int waited_ms = 0; waited_ms < 60; ++waited_ms) {
            if (buffers_.load() > before + 1 && last_buffer_quiet_.load()) break;
            SDL_Delay(1);
        }
        stop_device();
    }
    if (available_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    available_ = false;
    synth_.reset();
}

void SpeakerOut::set(double hz, std::int64_t at_us) {
    if (!available_) return;
    if (device_ == 0) {
        if (hz <= 0) return;                  // at rest already
        if (!start_device().empty()) return;  // lost the device: play on silently
    }
    silent_since_us_ = hz > 0 ? -1 : at_us;
    std::lock_guard lock(mutex_);
    incoming_.push_back({at_us, hz});
}

std::int64_t SpeakerOut::idle_close_due() const {
    if (device_ == 0 || silent_since_us_ < 0) return -1;
    return silent_since_us_ + kIdleCloseUs;
}

void SpeakerOut::close_if_idle(std::int64_t now_us) {
    std::int64_t due = idle_close_due();
    if (due >= 0 && now_us >= due) stop_device();
}

void SpeakerOut::callback(void* self, Uint8* stream, int len) {
    static_cast<SpeakerOut*>(self)->fill(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
}

void SpeakerOut::fill(float* out, int frames) {
    const std::int64_t now = monotonic_us();
    {
        std::lock_guard lock(mutex_);
        for (const ToneChange& c : incoming_) schedule_->add(c);
        incoming_.clear();
    }
    schedule_->render(*synth_, out, frames, now);
    float peak = 0;
    for (int i = 0; i < frames; ++i) peak = std::max(peak, std::abs(out[i]));
    bool quiet = schedule_->idle() && peak < 1e-4f;
    {
        std::lock_guard lock(mutex_);
        quiet = quiet && incoming_.empty();
    }
    last_buffer_quiet_.store(quiet);
    buffers_.fetch_add(1);
}

}  // namespace sdlhost
