#include "hosts/x11/x11_host.h"

// Before Xlib, whose macros (KeyPress) would take its names.
#include "hosts/common/cp437.h"
#include "hosts/common/keymap.h"
#include "hosts/x11/keys.h"

#include "hosts/sdl/end_signals.h"
#include "hosts/sdl/instance_lock.h"
#include "hosts/sdl/key_log.h"
#include "hosts/sdl/screen_shown.h"
#include "hosts/sdl/window_start.h"
#include "hosts/sdl/x11_layout.h"
#include "hosts/sdl/x11_sink.h"
#include "hosts/sdl/x_focus_guard.h"
#include "hosts/x11/input_context.h"
#include "hosts/x11/window.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <deque>
#include <iostream>

namespace x11host {

namespace {

using sdlhost::monotonic_us;

// A close request this soon after Alt+F4 is the system acting on the key.
constexpr std::int64_t kAltF4CloseUs = 500'000;
constexpr std::int64_t kPumpIntervalUs = 1'000;
constexpr unsigned kLeftMeta = 125 + 8, kRightMeta = 126 + 8;

// A signal's word to the loop: a flag, and a count that wakes its poll.
std::atomic<bool> end_asked{false};
int wake_fd = -1;

void ask_to_end(int) {
    end_asked.store(true);
    if (wake_fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_fd, &one, sizeof one);
    }
}

// The X server gone: Xlib ends the process once this returns, so the
// speaker is silenced first.
sdlhost::SpeakerOut* speaker_to_silence = nullptr;
int connection_lost(::Display* d) {
    std::cerr << "tizzymop: X connection to " << DisplayString(d) << " broken (the X server went away)\n";
    if (speaker_to_silence) speaker_to_silence->close(100'000);
    std::cout.flush();
    ::_exit(1);
}

class X11Host final : public host::Host {
public:
    X11Host(const Options& options, MakeDevice make_device) : options_(options), sound_(std::move(make_device)) {}

    ~X11Host() override { shut_down(); }

    // Empty on success, else why there is no window; display: whether
    // it was the display that failed.
    std::string open(bool& display_failed, bool& visual_failed) {
        display_failed = true;
        visual_failed = false;
        if (std::string why = window_.connect(); !why.empty()) return why;
        display_failed = false;
        XSetIOErrorHandler(connection_lost);
        speaker_to_silence = &sound_;
        wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd < 0) return "no descriptor left to wait on";
        if (std::string why = window_.open(options_.windowed, options_.grab); !why.empty()) return why;
        const char* path = "";
        auto size = [this](int& w, int& h) { window_.size(w, h); };
        auto sink = sdlhost::make_x11_sink(window_.display(), window_.window(), size, path);
        if (!sink) {
            visual_failed = true;
            return "the X server's visual is not 24-bit true colour";
        }
        path_ = path;
        picture_.attach(
            std::move(sink),
            [this] {
                const bool ready = window_.show();
                if (ready) full_picture_serial_ = NextRequest(window_.display());
                return ready;
            },
            [this] { after_first_picture(); });
        if (log_.on()) picture_.set_log(&log_);
        focus_.enable(options_.grab && !options_.windowed, !options_.windowed);
        grab_after_super_ = window_.on_xwayland() && options_.mutter;
        if (!options_.mute) sound_volume_ = options_.volume;
        if (log_.on()) {
            int w = 0, h = 0;
            window_.size(w, h);
            log_.start(std::string("driver=x11 path=") + path_ + " size=" + std::to_string(w) + "x" +
                       std::to_string(h) + (window_.on_xwayland() ? " xwayland" : "") + " (" + options_.why + ")");
        }
        return {};
    }

    // After a failed run: the advice on the text screen stays up until a
    // key or a close.
    void linger() {
        if (!screen_.showing_text() || quit_requested_) return;
        inputs_.clear();
        while (inputs_.empty()) wait_until_us(host::kNoDeadline);
    }

    void shut_down() {
        if (closed_) return;
        closed_ = true;
        sound_.close();
        speaker_to_silence = nullptr;
        input_.close();
        picture_.detach();
        window_.close();
        if (wake_fd >= 0) ::close(wake_fd);
        wake_fd = -1;
    }

    host::Counts now() override { return host::counts_of_us(now_us()); }
    host::ClockStart clock_start() override { return clock_; }
    void wait_until(host::Counts deadline) override {
        // Rounded up: waking a microsecond early would see the old tick.
        wait_until_us(deadline == host::kNoDeadline ? host::kNoDeadline : host::us_of_counts_up(deadline));
    }
    bool next_input(host::Input& out) override {
        // The program polls this in its drawing loops: look at the window
        // often, but not on every call.
        if (now_us() - last_pump_us_ >= kPumpIntervalUs) pump();
        if (inputs_.empty()) return false;
        out = inputs_.front();
        inputs_.pop_front();
        return true;
    }
    void present(const host::Screen& screen) override { screen_.present(screen, now_us()); }
    void speaker(double hz, host::Counts at) override { sound_.set(hz, start_us_ + host::us_of_counts(at)); }

private:
    std::int64_t now_us() const { return monotonic_us() - start_us_; }

    void after_first_picture() {
        ::Display* d = window_.display();
        window_.regrab();
        window_.hide_pointer();
        // Keys are read from the first picture on; until then they wait in
        // the server's queue.
        window_.add_events(input_.open(d, window_.window()));
        focus_.attach(d, window_.window(), window_.screen_width(), window_.screen_height(), 0, monotonic_us());
        XFlush(d);
    }

    void quit() {
        quit_requested_ = true;
        inputs_.push_back({host::Input::Kind::Quit, {}});
    }

    void add_keys(const std::vector<host::Keystroke>& keys) {
        for (auto k : keys) {
            inputs_.push_back({host::Input::Kind::Key, k});
            if (log_.on()) {
                char word[16];
                std::snprintf(word, sizeof word, "typed 0x%04x", k.word());
                log_.note(word);
            }
        }
    }

    void read_modifier_masks() {
        ::Display* d = window_.display();
        num_lock_mask_ = XkbKeysymToModifiers(d, XK_Num_Lock);
        level3_mask_ = XkbKeysymToModifiers(d, XK_ISO_Level3_Shift) | XkbKeysymToModifiers(d, XK_Mode_switch);
        masks_read_ = true;
    }

    XKey x_key(XKeyEvent& e) {
        if (!masks_read_) read_modifier_masks();
        XKey k;
        k.keycode = e.keycode;
        const unsigned group = (e.state >> 13) & 3;
        k.base_keysym = XkbKeycodeToKeysym(window_.display(), static_cast<KeyCode>(e.keycode), group, 0);
        k.shift = e.state & ShiftMask;
        k.ctrl = e.state & ControlMask;
        k.alt = e.state & Mod1Mask;
        k.level3 = level3_mask_ && (e.state & level3_mask_);
        k.caps_lock = e.state & LockMask;
        k.num_lock = num_lock_mask_ && (e.state & num_lock_mask_);
        return k;
    }

    void key_press(XKeyEvent& e, bool taken) {
        XKey k = e.keycode ? x_key(e) : XKey{};
        if (e.keycode) {
            held_.note(e.keycode, true);
            if (log_.on()) log_.key(sdl_key_name(k).c_str(), sdl_scancode(e.keycode), sdl_mod(k, held_));
        }
        if (taken) return;  // the input method's: a dead key, a part of a sequence
        KeySym sym = NoSymbol;
        std::string text = input_.text(e, sym);
        // An input method's text with no key of its own (a dead key's letter).
        if (!e.keycode) return add_keys(hosts::keystrokes_for_text(text));
        k.text = std::move(text);
        if (k.base_keysym == XK_F4 && (k.alt || held_.left_alt || held_.right_alt)) alt_f4_us_ = now_us();
        // The layout in use at this key: its letter keys, and what this key typed.
        hosts::LayoutGuess layout;
        layout.read(sdlhost::x11_letters(window_.display(), static_cast<int>((e.state >> 13) & 3)));
        char place = 0;
        if (plain_letter(k, place)) {
            auto typed = hosts::decode_utf8(k.text);
            if (typed.size() == 1) layout.saw(place, typed[0]);
        }
        add_keys(keystrokes_for(k, held_, layout.non_latin()));
    }

    void key_release(const XKeyEvent& e) {
        held_.note(e.keycode, false);
        // GNOME's way out of a grab is Super with another key, and nothing
        // tells us: each Super let go takes it back.
        if (grab_after_super_ && (e.keycode == kLeftMeta || e.keycode == kRightMeta) && window_.grab_again())
            log_.note("keyboard grabbed again");
    }

    void handle(XEvent& ev) {
        const bool taken = input_.filter(ev);
        focus_.handle(ev, monotonic_us());
        const Window w = window_.window();
        switch (ev.type) {
            case KeyPress:
                if (ev.xkey.window == w) key_press(ev.xkey, taken);
                break;
            case KeyRelease:
                if (ev.xkey.window == w) key_release(ev.xkey);
                break;
            case Expose:
                if (ev.xexpose.window != w || ev.xexpose.count != 0) break;
                log_.window("exposed", 0, 0);
                // Exposed before the last whole picture reached the server:
                // that picture covers it.
                if (ev.xexpose.serial >= full_picture_serial_) redraw_due_ = true;
                break;
            case MapNotify:
                if (ev.xmap.window != w) break;
                log_.window("shown", 0, 0);
                // The picture waited for a window manager to map it.
                if (!window_.viewable()) redraw_due_ = true;
                window_.mapped();
                break;
            case ConfigureNotify: {
                if (ev.xconfigure.window != w) break;
                int was_w = 0, was_h = 0;
                window_.size(was_w, was_h);
                if (ev.xconfigure.width == was_w && ev.xconfigure.height == was_h) break;
                window_.resized(ev.xconfigure.width, ev.xconfigure.height);
                log_.window("size_changed", ev.xconfigure.width, ev.xconfigure.height);
                redraw_due_ = true;
                break;
            }
            case FocusIn:
                if (ev.xfocus.window != w || ev.xfocus.mode == NotifyGrab || ev.xfocus.mode == NotifyUngrab ||
                    ev.xfocus.detail == NotifyInferior || ev.xfocus.detail == NotifyPointer)
                    break;
                log_.window("focus_gained", 0, 0);
                window_.regrab();
                break;
            case FocusOut:
                if (ev.xfocus.window == w && ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab &&
                    ev.xfocus.detail != NotifyInferior && ev.xfocus.detail != NotifyPointer)
                    log_.window("focus_lost", 0, 0);
                break;
            case ClientMessage:
                if (ev.xclient.window == w && ev.xclient.message_type == window_.atoms().wm_protocols &&
                    static_cast<Atom>(ev.xclient.data.l[0]) == window_.atoms().wm_delete_window) {
                    log_.window("close", 0, 0);
                    // Alt+F4 is one of the toy's keys; only a real close quits.
                    if (now_us() - alt_f4_us_ > kAltF4CloseUs) quit();
                }
                break;
            case MappingNotify:
                XRefreshKeyboardMapping(&ev.xmapping);
                masks_read_ = false;
                break;
            default: break;
        }
    }

    void pump() {
        // The sound device is opened after the first picture, off this
        // thread: looking for a sound server must not hold up the window.
        if (screen_.shown() && sound_volume_ >= 0 && !sound_started_) {
            sound_started_ = true;
            sound_.start(sound_volume_);
        }
        if (end_asked.exchange(false)) quit();
        ::Display* d = window_.display();
        last_pump_us_ = now_us();
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            handle(ev);
        }
        if (redraw_due_) {
            redraw_due_ = false;
            full_picture_serial_ = NextRequest(d);
            picture_.redraw();
        }
        focus_.act_if_due(monotonic_us());
        if (int w, h; focus_.screen_resized(w, h)) {
            window_.follow_screen(w, h);
            redraw_due_ = false;
        }
        screen_.blink(now_us());
        XFlush(d);
    }

    void wait_until_us(std::int64_t deadline) {
        ::Display* d = window_.display();
        for (;;) {
            pump();
            if (!inputs_.empty()) return;
            std::int64_t t = now_us();
            if (t >= deadline) return;
            // Events read while answering something else wait in Xlib's queue.
            if (XEventsQueued(d, QueuedAlready) > 0) continue;
            std::int64_t wake =
                screen_.showing_text() ? std::min(deadline, sdlhost::ScreenShown::next_blink(t)) : deadline;
            if (std::int64_t due = focus_.due_us(); due >= 0) wake = std::min(wake, due - start_us_);
            int timeout = wake == host::kNoDeadline
                              ? -1
                              : static_cast<int>(std::clamp<std::int64_t>((wake - t + 999) / 1000, 0, INT_MAX));
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_fd, POLLIN, 0}};
            if (::poll(fds, 2, timeout) > 0 && (fds[1].revents & POLLIN)) {
                std::uint64_t count = 0;
                [[maybe_unused]] ssize_t n = ::read(wake_fd, &count, sizeof count);
            }
        }
    }

    Options options_;
    XWindow window_;
    sdlhost::Picture picture_;
    sdlhost::ScreenShown screen_{picture_};
    InputContext input_;
    sdlhost::XFocusGuard focus_;
    sdlhost::KeyLog log_;
    sdlhost::SpeakerOut sound_;
    HeldKeys held_;
    const char* path_ = "";
    bool grab_after_super_ = false;
    int sound_volume_ = -1;  // -1: muted
    bool sound_started_ = false;
    bool closed_ = false;
    std::int64_t start_us_ = monotonic_us();
    host::ClockStart clock_ = sdlhost::local_clock_start();
    std::deque<host::Input> inputs_;
    bool quit_requested_ = false;
    std::int64_t last_pump_us_ = LLONG_MIN / 2;
    std::int64_t alt_f4_us_ = LLONG_MIN / 2;
    // shown, exposed, resized: one picture for all that came at once
    bool redraw_due_ = false;
    unsigned long full_picture_serial_ = 0;
    unsigned num_lock_mask_ = 0, level3_mask_ = 0;
    bool masks_read_ = false;
};

}  // namespace

int run(const Options& options, MakeDevice make_device, const std::function<int(host::Host&)>& program) {
    sdlhost::catch_end_signals();
    auto lock = sdlhost::take_lock();
    if (lock->state() == sdlhost::InstanceLock::State::Busy) {
        std::cerr << "tizzymop: another copy is already running (only one can have the keyboard)\n";
        return 1;
    }
    // No safe place for the lock: a second copy would go unnoticed, which is no reason not to play.
    if (lock->state() == sdlhost::InstanceLock::State::Unavailable)
        std::cerr << "tizzymop: a second copy will not be noticed: " << lock->why() << '\n';
    sdlhost::keep_dbus_to_the_session();

    X11Host host(options, std::move(make_device));
    bool display_failed = false, visual_failed = false;
    if (std::string why = host.open(display_failed, visual_failed); !why.empty()) {
        if (visual_failed) {
            sdlhost::give_back_end_signals();
            return kVisualWillNotDo;
        }
        if (display_failed)
            sdlhost::cannot_open("display", why, "; run it from a desktop session, or use --headless");
        else
            sdlhost::cannot_open("window", why, "");
        return 1;
    }
    sdlhost::end_signals_to(ask_to_end);
    int status = program(host);
    if (status != 0) host.linger();
    host.shut_down();
    return status;
}

}  // namespace x11host
