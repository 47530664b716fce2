// The toy in a real window: SDL's screen, sound card and keyboard behind the
// machine's host interface.
#pragma once

#include <functional>
#include <memory>

#include "hosts/common/host_rules.h"
#include "hosts/sdl/video_choice.h"
#include "platform/host.h"

namespace sdlhost {

struct Options {
    bool windowed = false;
    int volume = hosts::kDefaultVolume;
    bool mute = false;
    bool grab = true;
    Video video = Video::Auto;
};

// Opens window + audio, runs program(host) on this thread, closes everything, returns program's status.
// Returns 1 after printing a clear message on stderr when no display can be opened, or when another copy is running.
int run(const Options& options, const std::function<int(host::Host&)>& program);

class SdlHost : public host::Host {
public:
    ~SdlHost() override;

    host::Counts now() override;
    host::ClockStart clock_start() override;
    void wait_until(host::Counts deadline) override;
    bool next_input(host::Input& out) override;
    void present(const host::Screen& screen) override;
    void speaker(double hz, host::Counts at) override;

private:
    friend int run(const Options&, const std::function<int(host::Host&)>&);
    struct Impl;
    explicit SdlHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdlhost
