// The sound card through SDL's audio, or the sound server's own stream:
// the devices the window's host and the others play the speaker on.
#include "hosts/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "hosts/sdl/pulse_out.h"

namespace sdlhost {

namespace {

class SdlAudioDevice : public AudioDevice {
public:
    ~SdlAudioDevice() override {
        close();
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::string open(int rate, int frames, Fill fill) override {
        if (!initialised_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
            initialised_ = true;
        }
        fill_ = std::move(fill);
        SDL_AudioSpec want{}, have{};
        want.freq = rate;  // SDL converts if the card wants another rate
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = static_cast<Uint16>(frames);
        want.callback = &SdlAudioDevice::callback;
        want.userdata = this;
        // No changes allowed: SDL 2.26, left to pick its own buffer size
        // (the dummy driver takes 256), asks the callback to fill more than it
        // made room for. Held to ours, it buffers the difference itself.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) return SDL_GetError();
        // Played at once: a device left paused fills the sound server with
        // silence that every later note would wait behind.
        SDL_PauseAudioDevice(device_, 0);
        return {};
    }

    void close() override {
        if (device_ == 0) return;
        bool was_gone = gone();
        SDL_CloseAudioDevice(device_);  // waits for the callback to finish
        device_ = 0;
        // SDL keeps one connection to the sound server for all devices: a
        // server that went away and came back needs a new one.
        if (was_gone && initialised_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            initialised_ = false;
        }
    }

    // SDL 2.26 goes on calling the callback of a device whose server went
    // away, so only its status tells.
    bool gone() override { return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }

private:
    static void callback(void* self, Uint8* stream, int len) {
        static_cast<SdlAudioDevice*>(self)->fill_(reinterpret_cast<float*>(stream),
                                                  len / static_cast<int>(sizeof(float)));
    }

    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
    Fill fill_;
};

// The sound server's own stream first, when SDL would use that server too:
// SDL's audio for good once the first try finds no PulseAudio server (or
// PipeWire's). A server that answered once is waited for like SDL would.
class ChosenDevice : public AudioDevice {
public:
    ChosenDevice() {
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        forced_ = driver && std::string(driver) == "pulseaudio";
        if (!driver || !*driver || forced_) pulse_ = make_pulse_device();
    }

    bool writes_ahead() const override { return pulse_ != nullptr; }

    std::string open_ahead(int rate, float amplitude, Changes changes) override {
        std::string why = pulse_->open_ahead(rate, amplitude, std::move(changes));
        bool first = !tried_;
        tried_ = true;
        if (why == kPipeWire || (!why.empty() && first && !forced_)) pulse_.reset();
        return why;
    }

    std::string open(int rate, int frames, Fill fill) override {
        if (!sdl_) sdl_ = make_sdl_audio_device();
        return sdl_->open(rate, frames, std::move(fill));
    }

    void close() override {
        if (AudioDevice* d = used()) d->close();
    }
    bool gone() override {
        AudioDevice* d = used();
        return d && d->gone();
    }
    void poke() override {
        if (pulse_) pulse_->poke();
    }

private:
    AudioDevice* used() { return pulse_ ? pulse_.get() : sdl_.get(); }

    bool forced_ = false;
    bool tried_ = false;
    std::unique_ptr<AudioDevice> pulse_, sdl_;
};

}  // namespace

std::unique_ptr<AudioDevice> make_sdl_audio_device() {
    return std::make_unique<SdlAudioDevice>();
}

std::unique_ptr<AudioDevice> make_audio_device() {
    return std::make_unique<ChosenDevice>();
}

}  // namespace sdlhost
