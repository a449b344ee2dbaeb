// One poll of the system-panel detector on a desktop with about twenty windows: fourteen
// managed application windows, four popups of another program, two notifications.
//   scripts/with-desktop build-<dir>/bench/bench_SystemUIPollBench
#include "platform/x11/WindowList.h"
#include "scene/systemui/OverlayFilter.h"
#include "scene/systemui/SystemUI.h"

#include "../../../tests/platform/x11/desktop/XcbTestWindow.h"

#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Every window described.
void snapshot(benchmark::State& state)
{
    WindowList list;
    size_t windows = 0;
    for (auto _ : state) {
        const std::vector<WindowRecord> records = list.snapshot();
        windows = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["windows"] = double(windows);
}
BENCHMARK(snapshot)->Unit(benchmark::kMillisecond);

// What a poll asks for: only the windows that may be panels described.
void panelSnapshot(benchmark::State& state)
{
    WindowList list;
    size_t windows = 0;
    for (auto _ : state) {
        const std::vector<WindowRecord> records = list.snapshot(OverlayFilter::isPanelKind);
        windows = records.size();
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["windows"] = double(windows);
}
BENCHMARK(panelSnapshot)->Unit(benchmark::kMillisecond);

// Snapshot, filter, owner names and publication, on the lamp.systemui worker (the CPU column
// is the waiting caller's; the poll's own CPU time is about that of panelSnapshot). The
// popups stop counting after 20 s, so late iterations publish nothing.
void refreshNow(benchmark::State& state)
{
    for (auto _ : state)
        SystemUI::refreshNow();
    state.counters["overlays"] = double(SystemUI::overlays().size());
}
BENCHMARK(refreshNow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        std::fprintf(stderr, "bench_SystemUIPollBench needs an X display: run it under "
                             "scripts/with-desktop\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The popups' owner: another program, so that its name is looked up and cached.
    QProcess owner;
    owner.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    owner.waitForStarted();

    XcbTestConnection x;
    if (!x.ok())
        return 1;
    std::vector<std::unique_ptr<XcbTestWindow>> windows;
    auto add = [&](const XcbWindowSpec& spec) {
        windows.push_back(std::make_unique<XcbTestWindow>(x, spec));
        windows.back()->map();
    };
    for (int i = 0; i < 14; ++i) {
        XcbWindowSpec spec;
        spec.x = 40 * i;
        spec.y = 30 + 20 * i;
        spec.width = 640;
        spec.height = 480;
        spec.type = "_NET_WM_WINDOW_TYPE_NORMAL";
        spec.instanceName = "app";
        spec.className = "App";
        add(spec);
    }
    for (int i = 0; i < 4; ++i) {
        XcbWindowSpec spec =
            XcbWindowSpec::popupMenu(200 + 250 * i, 24, 220, 300, "sleep", "Sleep");
        spec.pid = unsigned(owner.processId());
        add(spec);
    }
    for (int i = 0; i < 2; ++i) {
        XcbWindowSpec spec;
        spec.x = 1500;
        spec.y = 40 + 110 * i;
        spec.width = 380;
        spec.height = 100;
        spec.type = "_NET_WM_WINDOW_TYPE_NOTIFICATION";
        spec.instanceName = "notifyd";
        spec.className = "Notifyd";
        add(spec);
    }
    // Let the window manager frame and list them all.
    WindowList list;
    for (int i = 0; i < 100 && list.snapshot().size() < windows.size(); ++i)
        QThread::msleep(20);
    SystemUI::updateBar();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows.clear();
    owner.kill();
    owner.waitForFinished();
    return 0;
}
