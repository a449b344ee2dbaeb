// Speed of the pieces that sit in per-pixel loops and of the shadow and blur paths.
#include "art/Canvas.h"
#include "art/Image.h"
#include "art/Math.h"
#include "art/Paths.h"
#include "art/RNG.h"
#include "dispatch/Dispatch.h"

#include <benchmark/benchmark.h>

#include <vector>

// Times random and noise values, row dispatch, blur and a shadowed fill as separate Google
// Benchmark cases that share no state. Whatever stands before a timed loop is left out of the
// result. DoNotOptimize and ClobberMemory keep the compiler from dropping work whose result nobody
// reads.
static void RNGUnit(benchmark::State& state)
{
    RNG rng(11);
    for (auto _ : state)
        benchmark::DoNotOptimize(rng.unit());
}
BENCHMARK(RNGUnit);

static void Noise1(benchmark::State& state)
{
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(noise1(x, 7));
        x += 0.013;
    }
}
BENCHMARK(Noise1);

static void ParallelRowsOverhead(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    std::vector<float> out(static_cast<std::size_t>(rows));
    for (auto _ : state) {
        // Each row writes only its own element, so rows can run at once without a lock. With so
        // little work per row, the cost of handing rows out weighs heavily.
        parallelRows(
            rows, [&](int r) { out[static_cast<std::size_t>(r)] = smoothstepF(0, 1, r * 1e-3f); });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ParallelRowsOverhead)->Arg(64)->Arg(1024);

static void GaussianBlur(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const QImage image = makeImage(size, size, 1, [&](Canvas& c) {
        c.fill(ellipse(Vec2(size / 2.0, size / 2.0), size / 4.0, size / 3.0), RGBA(1, 0.5, 0.2));
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(gaussianBlur(image, 8).constBits());
}
BENCHMARK(GaussianBlur)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

static void ShadowedFill(benchmark::State& state)
{
    for (auto _ : state) {
        // The image is made anew on each pass, so its creation counts in the time too.
        const QImage image = makeImage(200, 200, 2, [](Canvas& c) {
            c.shadow(0, 6, 12, RGBA(0, 0, 0, 0.4), 2);
            c.fill(ellipse(Vec2(100, 90), 60, 70), RGBA(0.9, 0.6, 0.2));
        });
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(ShadowedFill)->Unit(benchmark::kMillisecond);
