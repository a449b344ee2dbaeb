// Wall time of the three lamp previews as the settings panes ask for them: the bulb (default,
// lit, with canopy), the handle (default ring, and the toggle) and the Gourdlet (default, lit,
// size 120, with canopy; most of it is the renderer's one frame).
// Medians of 5 repetitions.
#include "art/previews/Previews.h"
#include "support/ProcessCpu.h"

#include <benchmark/benchmark.h>

namespace {

void BM_BulbPreview(benchmark::State& state)
{
    BulbConfig config;
    config.lit = true;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        const QImage img = Previews::bulb(config, true);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["cpu_ms"] = (processCpuMs() - cpuBefore) / double(state.iterations());
}

void BM_HandlePreview(benchmark::State& state)
{
    HandleConfig config;
    config.shape = HandleShape::allCases()[static_cast<std::size_t>(state.range(0))];
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        const QImage img = Previews::handle(config);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["cpu_ms"] = (processCpuMs() - cpuBefore) / double(state.iterations());
}

void BM_GourdletPreview(benchmark::State& state)
{
    const GourdletConfig config;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        const QImage img = Previews::gourdlet(config, 120, true);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["cpu_ms"] = (processCpuMs() - cpuBefore) / double(state.iterations());
}

BENCHMARK(BM_BulbPreview)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HandlePreview)
    ->ArgName("shape")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GourdletPreview)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
