#include "hosts/sdl/pulse_out.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/host_rules.h"
#include "hosts/sdl/tone_timeline.h"

namespace sdlhost {

namespace {

// What the server holds ahead of the ear, and how much of it is heard
// between two of its requests for more.
constexpr std::int64_t kAheadUs = 200'000;
constexpr std::int64_t kRequestUs = 60'000;
// A rewrite lands this far past what is being heard at the earliest: the
// way to the server, and what a sound card will not let be rewound.
constexpr std::int64_t kSafetyUs = 8'000;
constexpr std::int64_t kConnectUs = 3'000'000;
// An open stream is asked for more every request; a server silent this long
// has stopped, and a toy that slept this long between two looks was stopped
// itself.
constexpr std::int64_t kSilentUs = 1'000'000;
// The sound card's clock is followed slowly, so no note's length moves by
// more than 0.05 %; a jump this large is a stream that stalled.
constexpr double kFollow = 0.02, kMaxSkew = 0.0005;
constexpr std::int64_t kJumpUs = 100'000;

}  // namespace

const char* const kPipeWire = "the sound server is PipeWire's";

namespace {

class PulseDevice : public AudioDevice {
public:
    ~PulseDevice() override { close(); }

    bool writes_ahead() const override { return true; }

    std::string open(int, int, Fill) override { return "not supported"; }

    std::string open_ahead(int rate, float amplitude, Changes changes) override {
        rate_ = rate;
        changes_ = std::move(changes);
        timeline_.emplace(rate, amplitude);
        base_us_.reset();
        pumped_us_ = 0;
        late_ = 0;
        gone_.store(false);
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return "no PulseAudio main loop";
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        poke_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        context_ = pa_context_new(api, "Tizzymop");
        if (!context_ || poke_fd_ < 0) return fail("no PulseAudio context");
        pa_context_set_state_callback(context_, &PulseDevice::on_context_state, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return fail(pa_strerror(pa_context_errno(context_)));
        pa_threaded_mainloop_lock(loop_);
        if (pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_unlock(loop_);
            return fail("no PulseAudio thread");
        }
        // A server that takes the connection and never answers gives up.
        timed_out_ = asked_name_ = false;
        pa_time_event* timeout =
            pa_context_rttime_new(context_, pa_rtclock_now() + kConnectUs, &PulseDevice::on_timeout, this);
        std::string why = wait_ready();
        if (timeout) api->time_free(timeout);
        if (why.empty()) {
            heard_from_us_.store(monotonic_us());
            looked_us_ = monotonic_us();
            poke_event_ = api->io_new(api, poke_fd_, PA_IO_EVENT_INPUT, &PulseDevice::on_poke, this);
            open_.store(true);
        }
        pa_threaded_mainloop_unlock(loop_);
        if (!why.empty()) return fail(why);
        return {};
    }

    void close() override {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        open_.store(false);
        if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) hush_and_wait();
        if (poke_event_) {
            pa_threaded_mainloop_get_api(loop_)->io_free(poke_event_);
            poke_event_ = nullptr;
        }
        if (stream_) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        if (poke_fd_ >= 0) ::close(poke_fd_);
        poke_fd_ = -1;
    }

    bool gone() override {
        std::int64_t now = monotonic_us();
        if (now - looked_us_ > kSilentUs) heard_from_us_.store(now);
        looked_us_ = now;
        return gone_.load() || (open_.load() && now - heard_from_us_.load() > kSilentUs);
    }

    void poke() override {
        if (poke_fd_ < 0) return;
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(poke_fd_, &one, sizeof one);
    }

private:
    std::string fail(const std::string& why) {
        close();
        return why;
    }

    // Main loop locked.
    std::string wait_ready() {
        for (;;) {
            if (timed_out_) return "the sound server does not answer";
            pa_context_state_t cs = pa_context_get_state(context_);
            if (!PA_CONTEXT_IS_GOOD(cs)) return pa_strerror(pa_context_errno(context_));
            if (cs == PA_CONTEXT_READY && !asked_name_) {
                asked_name_ = true;
                server_name_.reset();
                pa_operation* op = pa_context_get_server_info(context_, &PulseDevice::on_server_info, this);
                if (op) pa_operation_unref(op);
            }
            // PipeWire's server cannot take back what its graph has read, a
            // whole quantum ahead: it gets SDL's stream instead.
            if (server_name_ && server_name_->find("PipeWire") != std::string::npos) return kPipeWire;
            if (cs == PA_CONTEXT_READY && server_name_ && !stream_ && !start_stream())
                return pa_strerror(pa_context_errno(context_));
            if (stream_) {
                pa_stream_state_t ss = pa_stream_get_state(stream_);
                if (!PA_STREAM_IS_GOOD(ss)) return pa_strerror(pa_context_errno(context_));
                if (ss == PA_STREAM_READY) return {};
            }
            pa_threaded_mainloop_wait(loop_);
        }
    }

    bool start_stream() {
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate_), 1};
        stream_ = pa_stream_new(context_, "Speaker", &spec, nullptr);
        if (!stream_) return false;
        pa_stream_set_state_callback(stream_, &PulseDevice::on_stream_state, this);
        pa_stream_set_write_callback(stream_, &PulseDevice::on_request, this);
        pa_stream_set_latency_update_callback(stream_, &PulseDevice::on_timing, this);
        // Without latency adjustment the server gives the sink what is left
        // of the target after two requests' worth: it wakes about that often.
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = bytes(kAheadUs);
        attr.minreq = bytes(kRequestUs);
        attr.prebuf = 0;  // the stream's clock runs on through a gap
        attr.fragsize = static_cast<std::uint32_t>(-1);
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        return pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) == 0;
    }

    std::uint32_t bytes(std::int64_t us) const {
        return static_cast<std::uint32_t>(frames(us) * static_cast<std::int64_t>(sizeof(float)));
    }
    std::int64_t frames(double us) const { return static_cast<std::int64_t>(std::llround(us * rate_ / 1e6)); }

    // The frame being heard now, from the server's clock, which the program
    // time each frame stands for follows; nothing until the server has told.
    std::optional<std::int64_t> heard_frame(std::int64_t now_us) {
        pa_usec_t played = 0;
        if (pa_stream_get_time(stream_, &played) < 0) return std::nullopt;
        // The program time the stream's frame 0 stands for.
        double base = static_cast<double>(now_us - hosts::kSpeakerDelayUs) - static_cast<double>(played);
        if (!base_us_ || std::abs(base - *base_us_) > kJumpUs) {
            base_us_ = base;
            // The note that opened the stream, and the rest after it, are
            // heard whole, a little later.
            if (!waiting_.empty())
                base_us_ =
                    std::min(base, static_cast<double>(waiting_.front().us) - static_cast<double>(played + kSafetyUs));
        } else {
            double most = static_cast<double>(now_us - followed_at_us_) * kMaxSkew;
            *base_us_ += std::clamp((base - *base_us_) * kFollow, -most, most);
        }
        followed_at_us_ = now_us;
        return frames(static_cast<double>(played));
    }

    // Takes the changes and writes what the server should hold. Main loop locked.
    void pump() {
        if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
        // An open stream is pumped at every request; a gap this long is the
        // toy itself stopped, and the server's timing it holds is stale: place
        // nothing until fresh timing comes (on_timing pumps then).
        std::int64_t woke = monotonic_us();
        bool slept = pumped_us_ != 0 && woke - pumped_us_ > kSilentUs;
        pumped_us_ = woke;
        if (slept) {
            base_us_.reset();
            if (pa_operation* op = pa_stream_update_timing_info(stream_, nullptr, nullptr)) pa_operation_unref(op);
            return;
        }
        std::vector<ToneChange> fresh;
        bool hush = changes_.take(fresh);
        for (const ToneChange& c : fresh) waiting_.push_back(c);
        std::int64_t now = monotonic_us();
        std::optional<std::int64_t> heard = heard_frame(now);
        if (!heard) return;  // the first timing comes soon
        ToneTimeline& t = *timeline_;
        std::int64_t earliest = *heard + frames(kSafetyUs);
        if (t.end() < earliest) t.skip_to(earliest);  // a gap went by unheard
        std::int64_t from = t.end();
        if (hush) {
            waiting_.clear();
            waiting_.push_back({now, 0});
        }
        for (const ToneChange& c : waiting_) {
            std::int64_t f = hush ? earliest : frames(static_cast<double>(c.us) - *base_us_);
            if (f < earliest) {
                f = earliest;
                ++late_;
            }
            t.add(f, c.hz);
            from = std::min(from, f);
        }
        waiting_.clear();
        from = t.rewind(from);
        std::int64_t target = *heard + frames(kAheadUs);
        if (t.end() < target) {
            buffer_.resize(static_cast<std::size_t>(target - from));
            std::int64_t start = t.end();
            t.render(buffer_.data(), static_cast<int>(target - start));
            pa_stream_write(stream_,
                            buffer_.data(),
                            static_cast<std::size_t>(target - start) * sizeof(float),
                            nullptr,
                            start * static_cast<std::int64_t>(sizeof(float)),
                            PA_SEEK_ABSOLUTE);
        }
        t.forget_before(*heard);
        changes_.wrote(t.at_rest(), late_);
    }

    // The speaker falls silent from as soon as it can, and is heard doing
    // so, but no longer than a blink. Main loop locked.
    void hush_and_wait() {
        Changes saved = changes_;
        changes_.take = [&](std::vector<ToneChange>&) { return true; };
        pump();
        changes_ = saved;
        std::int64_t until = monotonic_us() + 40'000;
        pa_threaded_mainloop_unlock(loop_);
        while (monotonic_us() < until) usleep(2'000);
        pa_threaded_mainloop_lock(loop_);
    }

    static void state_changed(void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        if (d->context_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(d->context_))) d->gone_.store(true);
        if (d->stream_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(d->stream_))) d->gone_.store(true);
        pa_threaded_mainloop_signal(d->loop_, 0);
    }
    static void on_context_state(pa_context*, void* self) { state_changed(self); }
    static void on_stream_state(pa_stream*, void* self) { state_changed(self); }
    static void on_server_info(pa_context*, const pa_server_info* info, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        d->server_name_ = info && info->server_name ? info->server_name : "";
        pa_threaded_mainloop_signal(d->loop_, 0);
    }
    static void on_timeout(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        d->timed_out_ = true;
        pa_threaded_mainloop_signal(d->loop_, 0);
    }
    static void on_request(pa_stream*, size_t, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        d->heard_from_us_.store(monotonic_us());
        if (d->open_.load()) d->pump();
    }
    static void on_timing(pa_stream*, void* self) {
        auto* d = static_cast<PulseDevice*>(self);
        d->heard_from_us_.store(monotonic_us());
        if (d->open_.load() && !d->base_us_) d->pump();
    }
    static void on_poke(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
        std::uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(fd, &count, sizeof count);
        auto* d = static_cast<PulseDevice*>(self);
        if (d->open_.load()) d->pump();
    }

    int rate_ = 48000;
    Changes changes_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_io_event* poke_event_ = nullptr;
    int poke_fd_ = -1;
    bool timed_out_ = false;
    bool asked_name_ = false;
    std::optional<std::string> server_name_;
    std::atomic<bool> gone_{false};
    std::atomic<bool> open_{false};
    std::atomic<std::int64_t> heard_from_us_{0};  // the server's last word
    std::int64_t looked_us_ = 0;                  // the last gone()
    std::optional<ToneTimeline> timeline_;
    std::optional<double> base_us_;
    std::int64_t followed_at_us_ = 0;
    std::int64_t pumped_us_ = 0;       // the last pump()
    std::vector<ToneChange> waiting_;  // taken before the stream's clock was known
    std::vector<float> buffer_;
    std::int64_t late_ = 0;
};

}  // namespace

std::unique_ptr<AudioDevice> make_pulse_device() {
    return std::make_unique<PulseDevice>();
}

}  // namespace sdlhost
