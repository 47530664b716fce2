// When each pitch change is heard: the audio callback places a change at the
// sample that stands for the moment it was asked for, a buffer and a little
// later, so changes keep their spacing however the callbacks fall. The sample
// clock follows the device's rate and starts over after a stall.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

namespace sdlhost {

struct ToneChange {
    std::int64_t us;  // monotonic time of the call
    double hz;
};

class ToneSchedule {
public:
    ToneSchedule(int sample_rate, int buffer_frames)
        : rate_(sample_rate), period_us_(1e6 * buffer_frames / sample_rate), delay_us_(period_us_ + kSlackUs) {}

    void add(const ToneChange& change) { pending_.push_back(change); }

    // Fills one buffer that the device asks for at now_us. Synth has
    // render(float*, int) and set_frequency(double).
    template <typename Synth>
    void render(Synth& synth, float* out, int frames, std::int64_t now_us) {
        const double us_per_frame = 1e6 / rate_;
        double actual = static_cast<double>(now_us) - delay_us_;
        double start = base_us_ + static_cast<double>(frames_done_) * us_per_frame;
        if (!started_ && !pending_.empty()) {
            // A device opened for this note: the note starts the stream and keeps its length.
            actual = std::min(actual, static_cast<double>(pending_.front().us));
        }
        if (!started_ || std::abs(actual - start) > 4 * period_us_) {
            base_us_ = actual - static_cast<double>(frames_done_) * us_per_frame;  // first buffer, or after a stall
            start = actual;
            started_ = true;
        } else {
            base_us_ += (actual - start) * kFollow;  // the card's crystal is not our clock
        }
        int done = 0;
        while (!pending_.empty()) {
            const ToneChange& c = pending_.front();
            double at = std::floor((static_cast<double>(c.us) - start) / us_per_frame);
            if (at >= frames) break;  // belongs to a later buffer
            int n = at <= done ? done : static_cast<int>(at);
            synth.render(out + done, n - done);
            done = n;
            synth.set_frequency(c.hz);
            pending_.pop_front();
        }
        synth.render(out + done, frames - done);
        frames_done_ += frames;
    }

    double delay_us() const { return delay_us_; }

private:
    static constexpr double kFollow = 0.02;
    // A callback that comes this much early still knows every change in its buffer.
    static constexpr double kSlackUs = 2000;

    int rate_;
    double period_us_, delay_us_;
    bool started_ = false;
    double base_us_ = 0;
    std::int64_t frames_done_ = 0;
    std::deque<ToneChange> pending_;
};

}  // namespace sdlhost
