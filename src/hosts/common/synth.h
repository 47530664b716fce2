// The PC speaker as heard: a square wave whose edges are band-limited steps,
// through a small speaker's response (high-pass ~120 Hz, low-pass ~4.3 kHz).
// No SDL here, so tests can listen to the samples.
#pragma once

#include <array>
#include <vector>

namespace hosts {

class SpeakerSynth {
public:
    explicit SpeakerSynth(int sample_rate);

    // From the next rendered sample on: a square wave at hz, or rest for 0.
    // A change keeps the wave's phase, so the new pitch joins without a jump.
    void set_frequency(double hz);
    // Peak of the square wave before the speaker shaping, 0..1.
    void set_amplitude(float amplitude);

    void render(float* out, int frames);

    int sample_rate() const { return sample_rate_; }

    // Samples a step's edge is spread over, and how late its middle is heard.
    static constexpr int kStepTaps = 32;
    static constexpr int kStepDelay = kStepTaps / 2;

private:
    static constexpr int kPhases = 256;
    static constexpr int kRing = 64;  // a power of two above kStepTaps

    // A step of delta in the ideal wave, `at` samples after the next output sample (0 <= at < 1).
    void add_step(double delta, double at);
    void set_level(double level, double at);
    double shape(double x);

    int sample_rate_;
    float amplitude_ = 0.25f;
    double hz_ = 0;
    double half_period_ = 0;  // samples
    double to_edge_ = 0;      // samples from the next output sample to the next edge
    double level_ = 0;        // the ideal wave now: +a, -a or 0
    bool high_ = false;       // which half of the cycle comes next

    static const std::vector<float>& step_residual();

    // step residual (band-limited step minus ideal step), by phase and tap
    const float* residual_;
    std::array<double, kRing> ring_{};
    unsigned pos_ = 0;

    // speaker: one-pole high-pass, then a two-pole Butterworth low-pass
    double hp_a_ = 0, hp_x_ = 0, hp_y_ = 0;
    double lp_b0_ = 0, lp_b1_ = 0, lp_b2_ = 0, lp_a1_ = 0, lp_a2_ = 0;
    double lp_z1_ = 0, lp_z2_ = 0;
};

}  // namespace hosts
