// The rasterizer on the shapes the toy really draws, on a 640 x 480 screen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "platform/raster.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A balloon of radius 20: its width is trunc(20 * 0.8 * 640 / 480) = 21.
void BM_TypicalBalloon(benchmark::State& state) {
    raster::Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        raster::fill_ellipse(canvas, 320, 240, 21, 20, 4, 4, 1);
        benchmark::DoNotOptimize(canvas.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypicalBalloon);

// The biggest balloon still drawn at the centre: radius 300, width 320;
// grown balloons get about this big before they pop.
void BM_ScreenFillingBalloon(benchmark::State& state) {
    raster::Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        raster::fill_ellipse(canvas, 320, 240, 320, 300, 4, 4, 1);
        benchmark::DoNotOptimize(canvas.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenFillingBalloon);

// The burst of the giant balloon after a vanish: twelve passes of four
// dashed thick rays of length 384 from the centre, angles 0, 5, .. 55 rad.
void BM_PopBurst(benchmark::State& state) {
    raster::Canvas canvas(kWidth, kHeight);
    int dx[12], dy[12];
    for (int i = 0; i < 12; ++i) {
        dx[i] = static_cast<int>(std::cos(5.0L * i) * 384);
        dy[i] = static_cast<int>(std::sin(5.0L * i) * 384);
    }
    for (auto _ : state) {
        for (int i = 0; i < 12; ++i) {
            auto color = static_cast<std::uint8_t>(1 + i % 4);
            raster::line(canvas, 320, 240, 320 + dx[i], 240 + dy[i], color, raster::kDashedPattern, 3);
            raster::line(canvas, 320, 240, 320 - dx[i], 240 + dy[i], color, raster::kDashedPattern, 3);
            raster::line(canvas, 320, 240, 320 + dx[i], 240 - dy[i], color, raster::kDashedPattern, 3);
            raster::line(canvas, 320, 240, 320 - dx[i], 240 - dy[i], color, raster::kDashedPattern, 3);
        }
        benchmark::DoNotOptimize(canvas.data());
    }
    state.SetItemsProcessed(state.iterations() * 48);
}
BENCHMARK(BM_PopBurst);

// The rainbow: seven bands from 320 x 384 down to 260 x 324, centred on
// the bottom edge, so only their upper halves are on the screen.
void BM_Rainbow(benchmark::State& state) {
    raster::Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        for (int i = 0; i < 7; ++i) {
            auto color = static_cast<std::uint8_t>(i + 1);
            raster::fill_ellipse(canvas, 320, 480, 320 - 10 * i, 384 - 10 * i, color, color, 1);
        }
        benchmark::DoNotOptimize(canvas.data());
    }
    state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_Rainbow);

// The five vanish rings on 640 x 480: radii 48 to 332, round (aspect 1).
void BM_VanishRings(benchmark::State& state) {
    raster::Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        for (int r : {48, 119, 190, 261, 332}) raster::ellipse(canvas, 320, 240, r, r, 3, 1);
        benchmark::DoNotOptimize(canvas.data());
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_VanishRings);

// Wiping the screen, as every 51st balloon and every pop does.
void BM_ClearScreen(benchmark::State& state) {
    raster::Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.clear(0);
        benchmark::DoNotOptimize(canvas.data());
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ClearScreen);

}  // namespace
