// The main of every benchmark program that brings none of its own: offscreen unless another
// platform is asked for, the sprite cache in a folder of the run's own (never the user's), one
// application object, and no background sprite work left running at the end.
#include "dispatch/WorkPool.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WorkPool::sprites().waitForIdle();
    return 0;
}
