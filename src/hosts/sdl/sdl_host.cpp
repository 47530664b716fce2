#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/host_rules.h"
#include "hosts/common/render.h"
#include "hosts/sdl/audio.h"
#include "hosts/sdl/compose_table.h"
#include "hosts/sdl/display.h"
#include "hosts/sdl/end_signals.h"
#include "hosts/sdl/focus_guard.h"
#include "hosts/sdl/instance_lock.h"
#include "hosts/sdl/key_log.h"
#include "hosts/sdl/keymap.h"
#include "hosts/sdl/layout_now.h"
#include "hosts/sdl/null_egl.h"
#include "hosts/sdl/screen_shown.h"
#include "hosts/sdl/sdl_audio.h"
#include "hosts/sdl/window_identity.h"
#include "hosts/sdl/window_start.h"

namespace sdlhost {

namespace {

// A close request this soon after Alt+F4 is the system acting on the key.
constexpr std::int64_t kAltF4CloseUs = 500'000;
constexpr std::int64_t kPumpIntervalUs = 1'000;

}  // namespace

struct SdlHost::Impl {
    Display display;
    SpeakerOut sound{make_audio_device};
    FocusGuard focus;
    KeyLog log;
    bool grab_after_super = false;
    int sound_volume = -1;  // -1: muted
    bool sound_started = false;
    std::int64_t start_us = monotonic_us();
    host::ClockStart clock = local_clock_start();

    std::deque<host::Input> inputs;
    bool quit_requested = false;
    bool accept_late_text = true;
    hosts::KeyPress late_press;  // the key that late text belongs to; none: text alone
    std::int64_t last_pump_us = LLONG_MIN / 2;
    std::int64_t alt_f4_us = LLONG_MIN / 2;

    ScreenShown screen{display.picture()};
    // shown, exposed, resized: one picture for all that came at once
    bool redraw_due = false;

    std::int64_t now() const { return monotonic_us() - start_us; }
    bool showing_text() const { return screen.showing_text(); }
    void present(const host::Screen& s) { screen.present(s, now()); }
    void blink() { screen.blink(now()); }

    void quit() {
        quit_requested = true;
        inputs.push_back({host::Input::Kind::Quit, {}});
    }

    void add_keys(const std::vector<host::Keystroke>& keys) {
        for (auto k : keys) {
            inputs.push_back({host::Input::Kind::Key, k});
            if (log.on()) {
                char word[16];
                std::snprintf(word, sizeof word, "typed 0x%04x", k.word());
                log.note(word);
            }
        }
    }

    void key_down(const SDL_KeyboardEvent& key) {
        if (key.keysym.sym == SDLK_F4 && (key.keysym.mod & KMOD_ALT)) alt_f4_us = now();
        // The text a key types follows its key event straight away.
        std::optional<std::string> typed;
        SDL_Event next;
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT &&
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
            typed = next.text.text;
        std::optional<std::string_view> text;
        if (typed) text = *typed;
        KeyResult r = keystrokes_for_key(
            key.keysym, text, non_latin_layout_now(SDL_GetWindowFromID(key.windowID), key.keysym, text));
        add_keys(r.keys);
        if (r.late_text != LateText::Keep) {
            accept_late_text = r.late_text == LateText::Use;
            late_press = r.press;
        }
    }

    void window_event(const SDL_WindowEvent& w) {
        switch (w.event) {
            case SDL_WINDOWEVENT_CLOSE:
                // Alt+F4 is one of the toy's keys; only a real close quits.
                if (now() - alt_f4_us > kAltF4CloseUs) quit();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN: redraw_due = true; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: display.regrab(); break;
            default: break;
        }
    }

    void handle(const SDL_Event& e) {
        focus.handle(e, monotonic_us());
        switch (e.type) {
            case SDL_QUIT:  // SIGTERM, SIGINT, the session ending
                quit();
                break;
            case SDL_WINDOWEVENT:
                log.window(e.window);
                window_event(e.window);
                break;
            case SDL_KEYDOWN:
                log.key(e.key.keysym);
                key_down(e.key);
                break;
            case SDL_KEYUP:
                // GNOME's way out of a grab is Super with another key, and
                // nothing tells us: each Super let go takes it back.
                if (grab_after_super && (e.key.keysym.sym == SDLK_LGUI || e.key.keysym.sym == SDLK_RGUI) &&
                    display.grab_again())
                    log.note("keyboard grabbed again");
                break;
            case SDL_TEXTINPUT:
                if (accept_late_text) add_keys(keystrokes_for_late_text(late_press, e.text.text));
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET: redraw_due = true; break;
            case SDL_AUDIODEVICEREMOVED:
                if (!e.adevice.iscapture) sound.device_removed();
                break;
            default: break;
        }
    }

    void pump() {
        // The sound device is opened after the first picture, off this
        // thread: looking for a sound server must not hold up the window.
        if (screen.shown() && sound_volume >= 0 && !sound_started) {
            sound_started = true;
            sound.start(sound_volume);
        }
        SDL_PumpEvents();
        last_pump_us = now();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(e);
        if (redraw_due) {
            redraw_due = false;
            display.redraw();
        }
        focus.act_if_due(monotonic_us());
        if (int w, h; focus.screen_resized(w, h)) display.follow_screen(w, h);
        blink();
    }

    void wait_until(std::int64_t deadline) {
        for (;;) {
            pump();
            if (!inputs.empty()) return;
            std::int64_t t = now();
            if (t >= deadline) return;
            std::int64_t wake = showing_text() ? std::min(deadline, ScreenShown::next_blink(t)) : deadline;
            if (std::int64_t due = focus.due_us(); due >= 0) wake = std::min(wake, due - start_us);
            int timeout = wake == host::kNoDeadline
                              ? -1
                              : static_cast<int>(std::clamp<std::int64_t>((wake - t + 999) / 1000, 0, INT_MAX));
            SDL_WaitEventTimeout(nullptr, timeout);
        }
    }

    // After a failed run: the advice on the text screen stays up until a
    // key or a close.
    void linger() {
        if (!showing_text() || quit_requested) return;
        inputs.clear();
        while (inputs.empty()) wait_until(host::kNoDeadline);
    }

    // False when the sound device is stuck and SDL's audio must be left alone.
    bool shut_down() {
        bool sound_released = sound.close();
        display.close();
        return sound_released;
    }
};

SdlHost::SdlHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlHost::~SdlHost() = default;

host::Counts SdlHost::now() {
    return host::counts_of_us(impl_->now());
}
host::ClockStart SdlHost::clock_start() {
    return impl_->clock;
}
void SdlHost::wait_until(host::Counts deadline) {
    // Rounded up: waking a microsecond early would see the old tick.
    impl_->wait_until(deadline == host::kNoDeadline ? host::kNoDeadline : host::us_of_counts_up(deadline));
}

bool SdlHost::next_input(host::Input& out) {
    // The program polls this in its drawing loops: look at the window often,
    // but not on every call.
    if (impl_->now() - impl_->last_pump_us >= kPumpIntervalUs) impl_->pump();
    if (impl_->inputs.empty()) return false;
    out = impl_->inputs.front();
    impl_->inputs.pop_front();
    return true;
}

void SdlHost::present(const host::Screen& screen) {
    impl_->present(screen);
}

void SdlHost::speaker(double hz, host::Counts at) {
    impl_->sound.set(hz, impl_->start_us + host::us_of_counts(at));
}

namespace {

// SDL falls back to a driver that draws nowhere; a toy nobody can see is no use.
bool drawing_nowhere() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::getenv("SDL_VIDEODRIVER")) return false;  // asked for by name: a test
    std::string d = driver;
    return d == "offscreen" || d == "dummy" || d == "evdev";
}

}  // namespace

int run(const Options& options, const std::function<int(host::Host&)>& program) {
    catch_end_signals();
    auto lock = take_lock();
    if (lock->state() == InstanceLock::State::Busy) {
        std::cerr << "tizzymop: another copy is already running (only one can have the keyboard)\n";
        return 1;
    }
    // No safe place for the lock: a second copy would go unnoticed, which is no reason not to play.
    if (lock->state() == InstanceLock::State::Unavailable)
        std::cerr << "tizzymop: a second copy will not be noticed: " << lock->why() << '\n';

    set_identity_hints();
    SDL_SetHint(SDL_HINT_APP_NAME, "Tizzymop");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");  // we decide what a close means
    SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // Capturing the pointer costs a round trip to the X server per click:
    // a child hammering the mouse would hold up every key behind it.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // A full-screen toy needs no decorations, and libdecor's would bring a
    // toolkit in.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    keep_dbus_to_the_session();
    use_own_compose_table();
    const Session session = this_session();
    const VideoChoice video = choose_video(options.video, session);
    // Over the environment: an empty SDL_VIDEODRIVER would win otherwise.
    if (!video.driver.empty()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, video.driver.c_str(), SDL_HINT_OVERRIDE);
    const char* named = std::getenv("SDL_VIDEODRIVER");
    if (video.driver == "wayland" || (video.driver.empty() && named && std::string(named) == "wayland")) use_null_egl();
    if (!init_events_keeping_end_signals([] { return SDL_InitSubSystem(SDL_INIT_EVENTS) == 0; }) ||
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::string why = SDL_GetError();
        if (options.video != Video::Auto) why += " (--video=" + video.driver + ")";
        cannot_open("display", why, "; run it from a desktop session, or use --headless");
        return 1;
    }
    struct SdlQuit {
        bool audio_free = true;
        ~SdlQuit() {
            // A sound device stuck in its server would hold SDL_Quit forever.
            if (audio_free)
                SDL_Quit();
            else
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    } sdl_quit;
    if (drawing_nowhere()) {
        cannot_open("display", "no X11 or Wayland session found", "; run it from a desktop session, or use --headless");
        return 1;
    }

    // Only keys, text and the window matter: a waved mouse must not wake us.
    for (Uint32 type : {SDL_MOUSEMOTION,
                        SDL_MOUSEBUTTONDOWN,
                        SDL_MOUSEBUTTONUP,
                        SDL_MOUSEWHEEL,
                        SDL_FINGERDOWN,
                        SDL_FINGERUP,
                        SDL_FINGERMOTION,
                        SDL_KEYUP,
                        SDL_TEXTEDITING,
                        SDL_KEYMAPCHANGED,
                        SDL_AUDIODEVICEADDED})
        SDL_EventState(type, SDL_IGNORE);

    auto impl = std::make_unique<SdlHost::Impl>();
    impl->focus.enable(options.grab && !options.windowed, !options.windowed);
    if (impl->log.on()) impl->display.set_log(&impl->log);
    if (std::string why = impl->display.open(options.windowed, options.grab); !why.empty()) {
        cannot_open("window", why, "");
        return 1;
    }
    SDL_StartTextInput();
    // Only mutter needs it: KWin sees each fresh grab as the focus moving.
    impl->grab_after_super = impl->display.on_xwayland() && is_mutter(session);
    if (impl->grab_after_super) SDL_EventState(SDL_KEYUP, SDL_ENABLE);
    if (impl->log.on()) {
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(impl->display.window(), &w, &h);
        impl->log.start(std::string("driver=") + SDL_GetCurrentVideoDriver() + " path=" + impl->display.path() +
                        " size=" + std::to_string(w) + "x" + std::to_string(h) +
                        (impl->display.on_xwayland() ? " xwayland" : "") + " (" + video.why + ")");
    }
    if (!options.mute) impl->sound_volume = options.volume;

    SdlHost host(std::move(impl));
    end_signals_to_quit_requests();
    int status = program(host);
    if (status != 0) host.impl_->linger();
    sdl_quit.audio_free = host.impl_->shut_down();
    return status;
}

}  // namespace sdlhost
