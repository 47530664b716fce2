#include "hosts/common/synth.h"

#include <algorithm>
#include <cmath>

namespace hosts {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHighPassHz = 120.0;
constexpr double kLowPassHz = 4300.0;
// The step's band edge, as a fraction of the sample rate: flat to about 15 kHz
// at 48 kHz, and everything that could fold back into hearing is far down.
constexpr double kStepCutoff = 0.40;
// Past this a pitch cannot be drawn at all; the speaker cone barely moves anyway.
constexpr double kHighestFraction = 0.45;

double blackman(double x) {  // x in [0, 1]
    return 0.42 - 0.5 * std::cos(2 * kPi * x) + 0.08 * std::cos(4 * kPi * x);
}

}  // namespace

// The band-limited step: integral of a Blackman-windowed sinc over
// kStepTaps samples, tabulated at kPhases + 1 offsets within a sample. The
// same at every rate, and made once: a synth is copied at every checkpoint
// of a stream rendered ahead, and must stay cheap to copy.
const std::vector<float>& SpeakerSynth::step_residual() {
    static const std::vector<float> table = [] {
        constexpr int kSub = 16;  // integration points per table step
        const int steps = kStepTaps * kPhases;
        const double dx = 1.0 / (kPhases * kSub);
        std::vector<double> step(static_cast<std::size_t>(steps) + 1, 0.0);
        double sum = 0;
        for (int i = 0; i < steps; ++i) {
            for (int k = 0; k < kSub; ++k) {
                double x = (i * kSub + k + 0.5) * dx;  // 0..kStepTaps
                double u = x - kStepDelay;
                double arg = 2 * kStepCutoff * u;
                double sinc = std::abs(arg) < 1e-12 ? 1.0 : std::sin(kPi * arg) / (kPi * arg);
                sum += 2 * kStepCutoff * sinc * blackman(x / kStepTaps) * dx;
            }
            step[static_cast<std::size_t>(i) + 1] = sum;
        }
        std::vector<float> residual(static_cast<std::size_t>(kPhases + 1) * kStepTaps);
        for (int p = 0; p <= kPhases; ++p)
            for (int j = 0; j < kStepTaps; ++j) {
                int i = std::min(j * kPhases + p, steps);
                residual[static_cast<std::size_t>(p) * kStepTaps + j] = static_cast<float>(step[i] / sum - 1.0);
            }
        return residual;
    }();
    return table;
}

SpeakerSynth::SpeakerSynth(int sample_rate) : sample_rate_(sample_rate), residual_(step_residual().data()) {
    // One-pole high-pass, bilinear.
    double k = std::tan(kPi * kHighPassHz / sample_rate_);
    hp_a_ = (1 - k) / (1 + k);
    // Two-pole Butterworth low-pass (bilinear, prewarped).
    double w = std::tan(kPi * std::min(kLowPassHz, 0.45 * sample_rate_) / sample_rate_);
    double norm = 1 / (1 + std::sqrt(2.0) * w + w * w);
    lp_b0_ = w * w * norm;
    lp_b1_ = 2 * lp_b0_;
    lp_b2_ = lp_b0_;
    lp_a1_ = 2 * (w * w - 1) * norm;
    lp_a2_ = (1 - std::sqrt(2.0) * w + w * w) * norm;
}

void SpeakerSynth::add_step(double delta, double at) {
    // The sample at pos_ still hears the old level; the edge's middle reaches
    // kStepDelay samples later.
    ring_[pos_ & (kRing - 1)] -= delta;
    double q = (1.0 - at) * kPhases;  // offset of tap 0 past the edge, in table steps
    int p = std::clamp(static_cast<int>(q), 0, kPhases - 1);
    double f = q - p;
    const float* a = residual_ + static_cast<std::size_t>(p) * kStepTaps;
    const float* b = a + kStepTaps;
    for (int j = 0; j < kStepTaps; ++j) ring_[(pos_ + 1 + j) & (kRing - 1)] += delta * (a[j] + f * (b[j] - a[j]));
    level_ += delta;
}

void SpeakerSynth::set_level(double level, double at) {
    if (level != level_) add_step(level - level_, at);
}

void SpeakerSynth::set_frequency(double hz) {
    if (!(hz > 0) || hz > kHighestFraction * sample_rate_) hz = 0;
    if (hz == hz_) return;
    if (hz == 0) {
        // Back to rest from where the cone is: half an edge, band-limited.
        set_level(0, 0);
        hz_ = 0;
        return;
    }
    double half = sample_rate_ / (2 * hz);
    if (hz_ == 0) {
        to_edge_ = 0;  // the first edge pushes the cone out now
        high_ = true;
    } else {
        to_edge_ *= half / half_period_;  // same point in the cycle at the new pitch
    }
    hz_ = hz;
    half_period_ = half;
}

void SpeakerSynth::set_amplitude(float amplitude) {
    amplitude_ = std::clamp(amplitude, 0.0f, 1.0f);
    if (level_ != 0) set_level(level_ > 0 ? amplitude_ : -amplitude_, 0);
}

double SpeakerSynth::shape(double x) {
    double hp = hp_a_ * hp_y_ + (1 + hp_a_) / 2 * (x - hp_x_);
    hp_x_ = x;
    hp_y_ = hp;
    // transposed direct form II
    double y = lp_b0_ * hp + lp_z1_;
    lp_z1_ = lp_b1_ * hp - lp_a1_ * y + lp_z2_;
    lp_z2_ = lp_b2_ * hp - lp_a2_ * y;
    return y;
}

void SpeakerSynth::render(float* out, int frames) {
    for (int n = 0; n < frames; ++n) {
        if (hz_ > 0) {
            while (to_edge_ < 1.0) {
                set_level(high_ ? amplitude_ : -amplitude_, std::max(to_edge_, 0.0));
                high_ = !high_;
                to_edge_ += half_period_;
            }
            to_edge_ -= 1.0;
        }
        double& slot = ring_[pos_ & (kRing - 1)];
        double x = level_ + slot;
        slot = 0;
        ++pos_;
        out[n] = static_cast<float>(std::clamp(shape(x), -1.0, 1.0));
    }
    // Let the filters' tails die to exact zero instead of into denormals.
    for (double* s : {&hp_x_, &hp_y_, &lp_z1_, &lp_z2_})
        if (std::abs(*s) < 1e-15) *s = 0;
}

}  // namespace hosts
