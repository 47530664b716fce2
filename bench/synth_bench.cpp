// The window host's speaker synthesiser: samples a second it can render,
// for a held note and for the fast note changes of a child's typing.
#include <benchmark/benchmark.h>

#include <vector>

#include "hosts/common/synth.h"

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

}  // namespace
