// The speaker synthesiser judged from its samples.
#include "hosts/common/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

std::vector<float> play(hosts::SpeakerSynth& synth, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * synth.sample_rate()));
    // odd block sizes, as an audio callback might ask for
    for (std::size_t done = 0; done < out.size();) {
        int n = static_cast<int>(std::min<std::size_t>(out.size() - done, 333));
        synth.render(out.data() + done, n);
        done += static_cast<std::size_t>(n);
    }
    return out;
}

// Pitch from the rising zero crossings, interpolated between samples.
double measured_pitch(const std::vector<float>& x, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t n = 1; n < x.size(); ++n) {
        if (x[n - 1] < 0 && x[n] >= 0) {
            double t = static_cast<double>(n - 1) + x[n - 1] / (x[n - 1] - x[n]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * rate / (last - first);
}

// Magnitude at hz of the Hann-windowed signal.
double magnitude_at(const std::vector<float>& x, double hz, int rate) {
    std::complex<double> sum = 0;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        double w = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(n - 1));
        sum += w * x[i] * std::polar(1.0, -2 * kPi * hz * static_cast<double>(i) / rate);
    }
    return std::abs(sum);
}

float max_step(const std::vector<float>& x, std::size_t from, std::size_t to) {
    float m = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, x.size()); ++i)
        m = std::max(m, std::abs(x[i] - x[i - 1]));
    return m;
}

float peak(const std::vector<float>& x, std::size_t from = 0) {
    float m = 0;
    for (std::size_t i = from; i < x.size(); ++i) m = std::max(m, std::abs(x[i]));
    return m;
}

TEST(SpeakerSynth, PlaysThePitchAsked) {
    for (double hz : {131.0, 440.0, 1193182.0 / 1193, 3072.0, 1193182.0 / 350}) {
        hosts::SpeakerSynth synth(kRate);
        synth.set_frequency(hz);
        play(synth, 0.05);  // let the speaker settle
        std::vector<float> x = play(synth, 1.0);
        EXPECT_NEAR(measured_pitch(x, kRate), hz, hz * 0.001) << hz << " Hz";
    }
}

TEST(SpeakerSynth, PitchChangeTakesEffectAtOnce) {
    hosts::SpeakerSynth synth(kRate);
    synth.set_frequency(440);
    play(synth, 0.1);
    synth.set_frequency(880);
    std::vector<float> x = play(synth, 0.2);
    // by 5 ms after the change the new pitch is all there is
    std::vector<float> after(x.begin() + kRate / 200, x.end());
    EXPECT_NEAR(measured_pitch(after, kRate), 880, 1.0);
}

// A 3413 Hz square sampled at 48 kHz naively folds its harmonics back into
// the audible band (the 13th to 3631 Hz, the 15th to 3195 Hz, ...).
TEST(SpeakerSynth, HarmonicsAboveNyquistDoNotFoldBack) {
    const double hz = 3413;
    std::vector<double> aliases;
    for (int k = 3; k < 140; k += 2) {
        double f = std::fmod(k * hz, kRate);
        if (f > kRate / 2) f = kRate - f;
        if (k * hz > kRate / 2 && f < 4500 && std::abs(f - hz) > 60) aliases.push_back(f);
    }
    ASSERT_GE(aliases.size(), 4u);

    hosts::SpeakerSynth synth(kRate);
    synth.set_amplitude(0.5f);
    synth.set_frequency(hz);
    play(synth, 0.05);
    std::vector<float> good = play(synth, 1.0);

    std::vector<float> naive(good.size());
    for (std::size_t n = 0; n < naive.size(); ++n)
        naive[n] = std::fmod(hz * static_cast<double>(n) / kRate, 1.0) < 0.5 ? 0.5f : -0.5f;

    double good_fundamental = magnitude_at(good, hz, kRate);
    double naive_fundamental = magnitude_at(naive, hz, kRate);
    double good_worst = 0, naive_worst = 0;
    for (double f : aliases) {
        good_worst = std::max(good_worst, magnitude_at(good, f, kRate) / good_fundamental);
        naive_worst = std::max(naive_worst, magnitude_at(naive, f, kRate) / naive_fundamental);
    }
    EXPECT_GT(naive_worst, 0.05);  // the measurement does see folding
    EXPECT_LT(good_worst, 1e-4);   // -80 dB: inaudible
}

TEST(SpeakerSynth, RestsSilentAfterStop) {
    // the last one is past anything a sample rate can carry: rest, not a hang
    for (double hz : {440.0, 3072.0, 18.2, 1193182.0}) {
        hosts::SpeakerSynth synth(kRate);
        synth.set_frequency(hz);
        std::vector<float> on = play(synth, 0.1);
        if (hz < 20000) {
            EXPECT_GT(peak(on), 0.1f) << hz;
        }
        synth.set_frequency(0);
        play(synth, 0.03);  // the cone settles
        EXPECT_LT(peak(play(synth, 0.2)), 1e-4f) << hz;
    }
}

// Starting, stopping and changing pitch move the cone no faster than an
// ordinary edge of the wave does: nothing for the ear to hear as a click.
TEST(SpeakerSynth, NoClickWhenToneStartsStopsOrChanges) {
    struct Case {
        double from, to;
        double at;  // seconds into the first tone
    };
    const Case cases[] = {
        {0, 440, 0.0},
        {440, 0, 0.1003},
        {440, 0, 0.1014},
        {3072, 0, 0.05},
        {440, 3072, 0.1},
        {3072, 440, 0.1},
        {131, 1000, 0.2},
    };
    for (const Case& c : cases) {
        hosts::SpeakerSynth reference(kRate);
        reference.set_frequency(std::max(c.from, c.to));
        play(reference, 0.05);
        float edge = max_step(play(reference, 0.05), 0, kRate);  // steady wave's fastest move

        hosts::SpeakerSynth synth(kRate);
        synth.set_frequency(c.from);
        std::vector<float> before = play(synth, c.at);
        synth.set_frequency(c.to);
        std::vector<float> after = play(synth, 0.01);
        std::vector<float> x(before.end() - std::min<std::ptrdiff_t>(before.size(), 480), before.end());
        std::size_t change = x.size();
        x.insert(x.end(), after.begin(), after.end());
        EXPECT_LE(max_step(x, change - std::min<std::size_t>(change, 48), change + 96), edge * 1.1f)
            << c.from << " -> " << c.to;
    }
}

TEST(SpeakerSynth, AmplitudeScalesTheOutput) {
    auto loudness = [](float amplitude) {
        hosts::SpeakerSynth synth(kRate);
        synth.set_amplitude(amplitude);
        synth.set_frequency(1000);
        play(synth, 0.05);
        return peak(play(synth, 0.1));
    };
    EXPECT_NEAR(loudness(0.4f) / loudness(0.1f), 4.0, 0.01);
    EXPECT_EQ(loudness(0.0f), 0.0f);
}

// The fundamental's phase in x, in radians.
double phase_at(const std::vector<float>& x, std::size_t from, std::size_t count, double hz, int rate) {
    std::complex<double> sum = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        double w = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i - from) / static_cast<double>(count - 1));
        sum += w * x[i] * std::polar(1.0, -2 * kPi * hz * static_cast<double>(i) / rate);
    }
    return std::arg(sum);
}

double wrapped(double radians) {
    return std::remainder(radians, 2 * kPi);
}

// A change of pitch goes on from the point of the cycle the wave had
// reached, as the PC's timer does: after 440 Hz for n samples, 880 Hz is
// where a wave that had run at 880 Hz all along is, shifted by the cycles
// 440 Hz lost against it. A wave that began its cycle anew, or kept its
// time to the next edge unscaled, would sit a twelfth to a quarter of a
// cycle away for these n.
TEST(SpeakerSynth, APitchChangeKeepsTheWavesPhase) {
    for (int n : {1227, 2391, 3000 + 27}) {
        hosts::SpeakerSynth changed(kRate), reference(kRate);
        changed.set_frequency(440);
        reference.set_frequency(880);
        std::vector<float> a(static_cast<std::size_t>(n)), b(static_cast<std::size_t>(n));
        changed.render(a.data(), n);
        reference.render(b.data(), n);
        changed.set_frequency(880);
        std::vector<float> a2 = play(changed, 0.2), b2 = play(reference, 0.2);
        a.insert(a.end(), a2.begin(), a2.end());
        b.insert(b.end(), b2.begin(), b2.end());
        const std::size_t from = static_cast<std::size_t>(n) + kRate / 100, count = kRate / 10;
        double got = wrapped(phase_at(a, from, count, 880, kRate) - phase_at(b, from, count, 880, kRate));
        double want = wrapped(-2 * kPi * 440.0 * n / kRate);
        EXPECT_NEAR(wrapped(got - want), 0, 0.05) << "changed after " << n << " samples";
    }
}

// The wave comes out of a small speaker: a cone that cannot follow below
// about 120 Hz (one pole) nor above about 4.3 kHz (two poles, -3 dB there).
// Judged on each square wave's fundamental, against the 4/pi * peak an
// ideal square has.
TEST(SpeakerSynth, ShapedLikeASmallSpeaker) {
    struct Case {
        double hz;
        double low, high;  // the fundamental's gain
    };
    const Case cases[] = {
        {40, 0.27, 0.36},     // high-pass: 1 / sqrt(1 + 3^2)
        {1000, 0.95, 1.02},   // the band a child hears
        {4300, 0.63, 0.78},   // the low-pass's corner: -3 dB
        {9000, 0.10, 0.30},   // an octave above it: two poles' fall
        {15000, 0.00, 0.10},  // hardly anything
    };
    const float peak_level = 0.5f;
    for (const Case& c : cases) {
        hosts::SpeakerSynth synth(kRate);
        synth.set_amplitude(peak_level);
        synth.set_frequency(c.hz);
        play(synth, 0.1);
        std::vector<float> x = play(synth, 1.0);
        // a Hann window passes half a sine's amplitude, and the sum has both halves of its spectrum
        double amplitude = 4 * magnitude_at(x, c.hz, kRate) / static_cast<double>(x.size());
        double gain = amplitude / (4 / kPi * peak_level);
        EXPECT_GE(gain, c.low) << c.hz << " Hz";
        EXPECT_LE(gain, c.high) << c.hz << " Hz";
    }
}

}  // namespace
