// The window host's speaker synthesiser: samples a second it can render,
// for a held note and for the fast note changes of a child's typing, and
// what a change costs a stream rendered ahead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "hosts/common/synth.h"
#include "hosts/sdl/tone_timeline.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;  // a typical audio callback

void BM_SynthHeldNote(benchmark::State& state) {
    hosts::SpeakerSynth synth(kRate);
    synth.set_frequency(440);
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        synth.render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_SynthHeldNote);

// A high note has many edges a block, each a band-limited step.
void BM_SynthHighNote(benchmark::State& state) {
    hosts::SpeakerSynth synth(kRate);
    synth.set_frequency(4096);
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        synth.render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_SynthHighNote);

// A new pitch or silence every block, as keys cut notes short.
void BM_SynthChangingNotes(benchmark::State& state) {
    hosts::SpeakerSynth synth(kRate);
    std::vector<float> out(kBlock);
    const double pitches[] = {320, 0, 1536, 0, 27, 2560, 0, 4096};
    unsigned i = 0;
    for (auto _ : state) {
        synth.set_frequency(pitches[i++ % 8]);
        synth.render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_SynthChangingNotes);

// The own stream's rewrite: a change every 25 ms, 30 ms ahead of the ear,
// and everything from it to a fifth of a second ahead rendered again.
void BM_TimelineRewrite(benchmark::State& state) {
    sdlhost::ToneTimeline timeline(kRate, 0.1f);
    std::vector<float> out(kRate / 2);
    std::int64_t heard = 0;
    unsigned i = 0;
    for (auto _ : state) {
        heard += kRate / 40;
        std::int64_t at = heard + kRate * 3 / 100;
        timeline.add(at, i % 2 ? 0.0 : 440.0 + i % 7 * 50);
        ++i;
        std::int64_t from = timeline.rewind(at);
        timeline.render(out.data(), static_cast<int>(heard + kRate / 5 - from));
        timeline.forget_before(heard);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TimelineRewrite);

}  // namespace
