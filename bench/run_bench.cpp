// Whole headless runs of the real program: how many keys a second the
// virtual-clock host gets through, intro, pops and tunes included.
#include <benchmark/benchmark.h>

#include <string>

#include "hosts/headless/headless.h"
#include "keymix.h"

namespace {

// Times complete headless runs, one per benchmark iteration, and reports keys a second. The key
// script is built once before the timed loop, so only headless::run is measured, and each
// iteration replays the same text. The small BM_ functions differ just in the adapter and in
// whether arrow runs are mixed in.
constexpr int kKeys = 2000;

std::string script(bool arrows) {
    // A fixed seed gives the three arrow benchmarks identical keys, so their times compare
    // adapters alone.
    keymix::Mix mix(20240601, arrows);
    std::string text = "x";  // ends the intro
    for (int i = 0; i < kKeys; ++i) text += mix.next().script();
    return text + "QU";
}

void run(benchmark::State& state, platform::Adapter adapter, bool arrows) {
    headless::Options options;
    options.keys = script(arrows);
    options.adapter = adapter;
    options.keep_trace = false;
    for (auto _ : state) {
        headless::Result result = headless::run(options, {});
        // SkipWithError doesn't leave the loop body; the loop stops when it next asks for an
        // iteration.
        if (result.status != 0) state.SkipWithError("the run did not end with status 0");
        benchmark::DoNotOptimize(result.end);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_Letters_Vga(benchmark::State& state) {
    run(state, platform::Adapter::Vga, false);
}
void BM_WithPops_Vga(benchmark::State& state) {
    run(state, platform::Adapter::Vga, true);
}
void BM_WithPops_Ega(benchmark::State& state) {
    run(state, platform::Adapter::Ega, true);
}
void BM_WithPops_Cga(benchmark::State& state) {
    run(state, platform::Adapter::Cga, true);
}
BENCHMARK(BM_Letters_Vga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WithPops_Vga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WithPops_Ega)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WithPops_Cga)->Unit(benchmark::kMillisecond);

}  // namespace
