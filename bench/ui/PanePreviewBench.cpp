// How soon a settings pane shows its new lamp preview after a change of a key field, through
// the preview model as the panes use it (pool render, delivery on the main thread): the
// Gourdlet after a new seed (one ray march), the bulb after a new finish, the handle after a
// new shape. And the CPU cost of a one-second Glow drag with a preview per step (60 steps).
// Medians of 5 repetitions.
#include "support/ProcessCpu.h"
#include "ui/LampPreviews.h"
#include "ui/PreviewModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

void waitSettled(const PreviewModel& model)
{
    while (model.pending() > 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Wall time from the request to the picture on the main thread.
template <typename Config, typename Next>
void latency(benchmark::State& state, Config config, Next next)
{
    PreviewModel model;
    model.update(LampPreviews::key(config), LampPreviews::render(config));
    waitSettled(model);
    for (auto _ : state) {
        next(config);
        QElapsedTimer timer;
        timer.start();
        model.update(LampPreviews::key(config), LampPreviews::render(config));
        waitSettled(model);
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
    }
}

void BM_GourdletPreviewAfterNewSeed(benchmark::State& state)
{
    // A seed never asked for before, so the frame is marched afresh.
    static std::int64_t seed = 500000;
    latency(state, GourdletConfig{}, [](GourdletConfig& c) { c.seed = ++seed; });
}

void BM_BulbPreviewAfterNewFinish(benchmark::State& state)
{
    int i = 0;
    latency(state, BulbConfig{}, [&](BulbConfig& c) {
        c.finish = Finish::allCases()[std::size_t(++i) % Finish::allCases().size()];
    });
}

void BM_HandlePreviewAfterNewShape(benchmark::State& state)
{
    int i = 0;
    latency(state, HandleConfig{}, [&](HandleConfig& c) {
        c.shape = HandleShape::allCases()[std::size_t(++i) % HandleShape::allCases().size()];
    });
}

// 60 glow values over one second, as a drag writes them, each asking for a preview; the
// Gourdlet was already shown. Reports the CPU time of the whole drag.
void BM_GlowDragOneSecond(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        GourdletConfig config;
        static std::int64_t seed = 1000;
        config.seed = ++seed;
        PreviewModel model;
        model.update(LampPreviews::key(config), LampPreviews::render(config));
        waitSettled(model);
        state.ResumeTiming();

        const double cpuBefore = processCpuMs();
        QEventLoop loop;
        QTimer drag;
        drag.setTimerType(Qt::PreciseTimer);
        int step = 0;
        QObject::connect(&drag, &QTimer::timeout, [&] {
            config.glow = double(++step) / 60;
            model.update(LampPreviews::key(config), LampPreviews::render(config));
            if (step == 60) {
                drag.stop();
                loop.quit();
            }
        });
        drag.start(1000 / 60);
        loop.exec();
        waitSettled(model);
        state.counters["cpu_s"] = (processCpuMs() - cpuBefore) / 1000;
    }
}

BENCHMARK(BM_GourdletPreviewAfterNewSeed)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BulbPreviewAfterNewFinish)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_HandlePreviewAfterNewShape)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GlowDragOneSecond)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
