// When each pitch change is heard: a change stamped with the program's time
// is played at the sample that stands for that time plus one fixed delay,
// however the audio callbacks fall. The sample clock runs at the nominal rate
// and follows the callbacks only by a hair while a tone sounds, so a note
// keeps its length; in a long silence it is set afresh, where nobody hears it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

namespace sdlhost {

struct ToneChange {
    std::int64_t us;  // monotonic time the program made the change
    double hz;
};

class ToneSchedule {
public:
    // The delay must cover a buffer, the callbacks' jitter and how far
    // behind the clock a stamp can come (what presenting cost the program).
    ToneSchedule(int sample_rate, std::int64_t delay_us) : rate_(sample_rate), delay_us_(delay_us) {}

    void add(const ToneChange& change) { pending_.push_back(change); }

    // Fills one buffer that the device asks for at now_us. Synth has
    // render(float*, int) and set_frequency(double).
    template <typename Synth>
    void render(Synth& synth, float* out, int frames, std::int64_t now_us) {
        const double us_per_frame = 1e6 / rate_;
        const double period_us = frames * us_per_frame;
        const double target = static_cast<double>(now_us - delay_us_);
        double start = base_us_ + static_cast<double>(frames_done_) * us_per_frame;
        const bool silent = hz_ <= 0;
        const bool long_rest = silent && start - silent_from_us_ >= kResyncSilenceUs;
        const bool missed = silent && !pending_.empty() && static_cast<double>(pending_.front().us) < start;
        // Nothing ran for a long while (SIGSTOP, a sleeping machine): what
        // the stream missed is gone, and playing it now would hold the last
        // tone for as long as the program slept.
        const bool slept = target - start > kSleptUs;
        if (!started_ || long_rest || missed || slept) {
            // A fresh device, a long rest, or a clock so far ahead that a
            // change came after its moment: take the clock from this callback,
            // but never past a change still to play, which would be early.
            start = target;
            if (!pending_.empty() && !slept) start = std::min(start, static_cast<double>(pending_.front().us));
            started_ = true;
        } else {
            // The card's crystal is not our clock: follow it, but so slowly
            // that no note's length moves by more than 0.05 %.
            double step = (target - start) * kFollow;
            double most = period_us * kMaxSkew;
            start += std::clamp(step, -most, most);
        }
        base_us_ = start - static_cast<double>(frames_done_) * us_per_frame;

        int done = 0;
        while (!pending_.empty()) {
            const ToneChange& c = pending_.front();
            double at = std::floor((static_cast<double>(c.us) - start) / us_per_frame);
            if (at >= frames) break;  // belongs to a later buffer
            if (at < done) ++late_;
            int n = at <= done ? done : static_cast<int>(at);
            synth.render(out + done, n - done);
            done = n;
            synth.set_frequency(c.hz);
            if (c.hz <= 0 && hz_ > 0) silent_from_us_ = start + n * us_per_frame;
            hz_ = c.hz;
            pending_.pop_front();
        }
        synth.render(out + done, frames - done);
        frames_done_ += frames;
    }

    // Silence from the next sample on, whatever was still to come.
    template <typename Synth>
    void hush(Synth& synth) {
        pending_.clear();
        if (hz_ > 0) synth.set_frequency(0);
        hz_ = 0;
    }

    bool idle() const { return pending_.empty(); }
    // Changes that came after the moment they stood for had been played.
    std::int64_t late() const { return late_; }
    std::int64_t delay_us() const { return delay_us_; }

private:
    static constexpr double kFollow = 0.02, kMaxSkew = 0.0005;
    static constexpr double kResyncSilenceUs = 500'000;  // longer than any rest of a tune
    static constexpr double kSleptUs = 1'000'000;        // longer than any stall of a stream

    int rate_;
    std::int64_t delay_us_;
    bool started_ = false;
    double base_us_ = 0;  // the time of stream sample 0
    std::int64_t frames_done_ = 0;
    double hz_ = 0;
    double silent_from_us_ = 0;
    std::int64_t late_ = 0;
    std::deque<ToneChange> pending_;
};

}  // namespace sdlhost
