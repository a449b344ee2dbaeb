// What making the switch sounds costs at start-up: each synthesis, and the whole set with its
// WAV data as the shared instance makes it.
#include "scene/sound/Sounds.h"

#include <benchmark/benchmark.h>

static void BM_ClickSynthesis(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sounds::pcm(Sounds::Effect::click));
    }
}
BENCHMARK(BM_ClickSynthesis)->Unit(benchmark::kMicrosecond);

static void BM_BlowSynthesis(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Sounds::pcm(Sounds::Effect::blow));
    }
}
BENCHMARK(BM_BlowSynthesis)->Unit(benchmark::kMicrosecond);

static void BM_SoundsConstruction(benchmark::State& state)
{
    for (auto _ : state) {
        Sounds sounds([](Sounds::Effect, const std::vector<std::uint8_t>&) { return nullptr; });
        benchmark::DoNotOptimize(sounds.wav(Sounds::Effect::blow).data());
    }
}
BENCHMARK(BM_SoundsConstruction)->Unit(benchmark::kMicrosecond);
