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
    explicit ToneSchedule(int sample_rate) : rate_(sample_rate) {}

    void add(const ToneChange& change) { pending_.push_back(change); }

    // Fills one buffer that the device asks for at now_us. Synth has
    // render(float*, int) and set_frequency(double).
    template <typename Synth>
    void render(Synth& synth, float* out, int frames, std::int64_t now_us) {
        const double us_per_frame = 1e6 / rate_;
        period_us_ = frames * us_per_frame;
        double actual = static_cast<double>(now_us) - delay_us();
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
            // The card's crystal is not our clock, and a stream starts with a
            // burst of buffers: follow small errors gently, big ones quickly.
            double error = actual - start;
            base_us_ += error * (std::abs(error) > period_us_ ? kCatchUp : kFollow);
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

    bool idle() const { return pending_.empty(); }

    // How long after its call a change is heard, beyond the device's own buffering.
    double delay_us() const { return period_us_ + kSlackUs; }

private:
    static constexpr double kFollow = 0.02, kCatchUp = 0.3;
    // A callback that comes this much early still knows every change in its buffer.
    static constexpr double kSlackUs = 2000;

    int rate_;
    double period_us_ = 0;  // one buffer, as the device asks for them
    bool started_ = false;
    double base_us_ = 0;
    std::int64_t frames_done_ = 0;
    std::deque<ToneChange> pending_;
};

}  // namespace sdlhost
