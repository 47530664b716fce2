#include "hosts/sdl/end_signals.h"

#include <signal.h>
#include <unistd.h>

#include <iterator>

namespace sdlhost {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

using Handler = void (*)(int);
Handler quit_handler = nullptr;  // SDL's own, which queues a quit, or the host's
volatile sig_atomic_t playing = 0;

void on_end_signal(int) {
    if (!playing || !quit_handler) _exit(0);
    quit_handler(SIGTERM);
}

void take(int s) {
    struct sigaction ours {};
    ours.sa_handler = on_end_signal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    sigaction(s, &ours, nullptr);
}

}  // namespace

void catch_end_signals() {
    for (int s : kEndSignals) {
        struct sigaction current {};
        sigaction(s, nullptr, &current);
        // Only a signal left to its default: an ignored one stays ignored (nohup means it).
        if (current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO)) take(s);
    }
}

bool init_events_keeping_end_signals(bool (*init_events)()) {
    // SDL puts its handler only where none is: give it the place, held
    // shut so that no signal slips by meanwhile, then take the place back.
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : kEndSignals) sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old);
    bool was_ours[std::size(kEndSignals)] = {};
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
        struct sigaction current {};
        sigaction(kEndSignals[i], nullptr, &current);
        was_ours[i] = current.sa_handler == on_end_signal;
        if (was_ours[i]) signal(kEndSignals[i], SIG_DFL);
    }
    bool ok = init_events();
    struct sigaction sdl {};
    sigaction(SIGTERM, nullptr, &sdl);
    if (sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN && !(sdl.sa_flags & SA_SIGINFO))
        quit_handler = sdl.sa_handler;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        if (was_ours[i]) take(kEndSignals[i]);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

void end_signals_to_quit_requests() {
    playing = 1;
}

void give_back_end_signals() {
    for (int s : kEndSignals) {
        struct sigaction current {};
        sigaction(s, nullptr, &current);
        if (current.sa_handler == on_end_signal) signal(s, SIG_DFL);
    }
    quit_handler = nullptr;
    playing = 0;
}

void end_signals_to(void (*request)(int)) {
    quit_handler = request;
    playing = 1;
}

}  // namespace sdlhost
