// Speed of the gourd renderer and the sprite cache: one frame of the default gourd (seed 11,
// classic, orange, candle, size 104) at scale 2 with the march's steps per ray, and the whole
// 41-frame set with an empty cache (cold) and a full one (warm), in wall time and CPU seconds
// of the whole process; centre_s is when the front view reached the main thread.
#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "art/gourdlet/GourdletSprites.h"
#include "art/gourdlet/GourdletTrace.h"
#include "support/ProcessCpu.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

// Times the gourd pipeline stage by stage: the carve mask, the march's bounds, one rendered frame,
// its image files, and whole sets delivered through the event loop. The single-stage cases share
// one model, built on first use and kept until exit. Order matters: BM_LoadFrame reads the files
// BM_SaveFrame leaves in the cache folder, and the cold set later deletes them.
const GourdletModel& defaultModel()
{
    static const GourdletModel model(11, CarveStyle::classic, GourdletSkin::orange);
    return model;
}

void BM_DefaultFrame(benchmark::State& state)
{
    const CarveMask mask(defaultModel().face);
    GourdletTrace::Counters counters;
    const double cpuBefore = processCpuMs() / 1000;
    for (auto _ : state) {
        // Reset on each pass, so the ray and step figures after the loop describe the last frame
        // alone, not a sum over iterations.
        counters = {};
        GourdletTrace::RenderOptions options;
        options.plain = state.range(0) != 0;
        options.counters = &counters;
        const GourdletFrame frame = GourdletTrace::render(defaultModel(), mask, 0, 104, 2,
                                                          GlowTheme::candle, std::nullopt, options);
        benchmark::DoNotOptimize(frame.lit.constBits());
    }
    // CPU time covers all threads and is averaged over the passes: 2 CPU seconds over 4 iterations
    // give 0.5 per frame, which can exceed the wall time when rows run in parallel.
    state.counters["cpu_s/frame"] =
        (processCpuMs() / 1000 - cpuBefore) / double(state.iterations());
    state.counters["rays"] = double(counters.rays);
    state.counters["steps/ray"] = double(counters.steps) / double(counters.rays);
    state.counters["evals/ray"] = double(counters.evaluations) / double(counters.rays);
}
BENCHMARK(BM_DefaultFrame)
    ->ArgName("plain")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CarveMask(benchmark::State& state)
{
    for (auto _ : state) {
        const CarveMask mask(defaultModel().face);
        benchmark::DoNotOptimize(mask.glow.data());
    }
}
BENCHMARK(BM_CarveMask)->Unit(benchmark::kMillisecond);

void BM_Bounds(benchmark::State& state)
{
    for (auto _ : state) {
        const GourdletTrace::Bounds bounds(defaultModel());
        benchmark::DoNotOptimize(bounds.cellOuterSq.data());
    }
}
BENCHMARK(BM_Bounds)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveFrame(benchmark::State& state)
{
    const CarveMask mask(defaultModel().face);
    // Rendered once before the loop, so the timing holds only the three saves.
    const GourdletFrame frame =
        GourdletRenderer::render(defaultModel(), mask, 0, 104, 2, GlowTheme::candle, std::nullopt);
    const QString dir = GourdletSprites::cacheDir();
    for (auto _ : state) {
        GourdletSprites::save(frame.unlit, dir + "/bench-u.png");
        GourdletSprites::save(frame.lit, dir + "/bench-l.png");
        GourdletSprites::save(frame.hot, dir + "/bench-h.png");
    }
}
BENCHMARK(BM_SaveFrame)->Unit(benchmark::kMillisecond);

void BM_LoadFrame(benchmark::State& state)
{
    const QString dir = GourdletSprites::cacheDir();
    for (auto _ : state) {
        // One iteration loads all three pictures, so the reported time is per frame, not per file.
        for (const char* name : {"/bench-u.png", "/bench-l.png", "/bench-h.png"})
            benchmark::DoNotOptimize(GourdletSprites::load(dir + name).constBits());
    }
}
BENCHMARK(BM_LoadFrame)->Unit(benchmark::kMillisecond);

// Runs one set until all 41 frames are delivered; returns the seconds until frame 20 arrived.
double runSet(double& total)
{
    QElapsedTimer clock;
    // Started before the set is constructed, so work done in its constructor counts as well.
    clock.start();
    // Stays -1 if the callback never reports the centre frame.
    double centre = -1;
    GourdletSprites set(11, CarveStyle::classic, GourdletSkin::orange, GlowTheme::candle, 104, 2);
    set.onFrame = [&](int i) {
        if (i == GourdletSprites::center)
            centre = double(clock.nsecsElapsed()) / 1e9;
    };
    // Frames are delivered through this thread's event loop, so it has to keep running;
    // WaitForMoreEvents sleeps between events instead of spinning, which would inflate the CPU
    // figure.
    while (!set.ready())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Read before cancel(), so shutting the set down is not timed.
    total = double(clock.nsecsElapsed()) / 1e9;
    set.cancel();
    return centre;
}

void clearCache()
{
    QDir dir(GourdletSprites::cacheDir());
    // Removes only PNG files directly in the folder; entryList returns bare names, which remove()
    // resolves against dir.
    for (const QString& f : dir.entryList({"*.png"}, QDir::Files))
        dir.remove(f);
}

void BM_FrameSetCold(benchmark::State& state)
{
    double centre = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearCache();
        state.ResumeTiming();
        double total = 0;
        // Sampled after the cache is cleared, so cpu_s covers runSet alone.
        const double cpuBefore = processCpuMs() / 1000;
        centre = runSet(total);
        cpu += processCpuMs() / 1000 - cpuBefore;
        state.SetIterationTime(total);
    }
    state.counters["centre_s"] = centre;
    state.counters["cpu_s"] = cpu / double(state.iterations());
}
BENCHMARK(BM_FrameSetCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_FrameSetWarm(benchmark::State& state)
{
    double total = 0;
    runSet(total); // fills the cache
    double centre = 0;
    for (auto _ : state) {
        // Each run overwrites total and centre, so the filling run's time is not reported and
        // centre_s comes from the last iteration.
        centre = runSet(total);
        state.SetIterationTime(total);
    }
    state.counters["centre_s"] = centre;
}
BENCHMARK(BM_FrameSetWarm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
