#include "hosts/sdl/audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sdlhost {

namespace {
constexpr int kRate = 48000;
constexpr int kFrames = 256;  // 5.3 ms: a key is heard at once
}  // namespace

std::int64_t monotonic_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

float SpeakerOut::amplitude_for_volume(int volume) {
    double v = std::clamp(volume, 0, 100) / 100.0;
    return static_cast<float>(0.5 * std::pow(v, 1.5));
}

SpeakerOut::~SpeakerOut() { close(); }

std::string SpeakerOut::open(int volume) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kFrames;
    want.callback = &SpeakerOut::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return why;
    }
    rate_ = have.freq;
    frames_ = have.samples;
    synth_ = std::make_unique<SpeakerSynth>(rate_);
    schedule_ = std::make_unique<ToneSchedule>(rate_, frames_);
    synth_->set_amplitude(amplitude_for_volume(volume));
    SDL_PauseAudioDevice(device_, 0);
    return {};
}

void SpeakerOut::close() {
    if (device_ == 0) return;
    set(0, monotonic_us());
    SDL_Delay(static_cast<Uint32>(schedule_->delay_us() / 1000 * 3 + 30));  // the cone settles before the device goes
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    schedule_.reset();
    synth_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SpeakerOut::set(double hz, std::int64_t at_us) {
    if (device_ == 0) return;
    std::lock_guard lock(mutex_);
    incoming_.push_back({at_us, hz});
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
}

}  // namespace sdlhost
