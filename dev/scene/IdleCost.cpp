// What idle lamps cost: hangs the three lamps in their windows, waits until every lamp rests
// and every view sleeps with the pointer far away, then measures the process's CPU time,
// voluntary and involuntary context switches (the wake-ups) and the frames stepped.
//   dev_IdleCost [tucked|tucked-lit|shown|gourdlet|gourdlet-lit] [SECONDS]
// (run under scripts/with-desktop; QT_SCALE_FACTOR=2 for a HiDPI screen)
// "tucked": every lamp tucked away, dark; "tucked-lit": tucked, lit (the ember flickers);
// "shown": every lamp hanging down, dark, auto-hide off, the pointer outside its attention
// zone; "gourdlet" and "gourdlet-lit": only the default Gourdlet, in the shell's window for it,
// hanging down dark or lit (its glow flickers), auto-hide off.
#include "scene/DesktopSurroundings.h"
#include "scene/OverlayController.h"
#include "scene/Pendant.h"
#include "scene/PointerWatch.h"
#include "scene/systemui/SystemUI.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

struct Usage {
    double cpu = 0;
    long voluntary = 0;
    long involuntary = 0;
    long ticks = 0;
    long events = 0;
    long put = 0;
};

// Voluntary context switches and CPU nanoseconds of each thread, by thread name.
struct ThreadUse {
    long switches = 0;
    long long ns = 0;
};

std::map<QString, ThreadUse> threadUse()
{
    std::map<QString, ThreadUse> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        QFile status(tasks.filePath(id + QStringLiteral("/status")));
        QFile sched(tasks.filePath(id + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly) ||
            !sched.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed() + "#" + id;
        ThreadUse& use = out[name];
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                use.switches = line.mid(24).trimmed().toLong();
        }
        use.ns = sched.readAll().split(' ').value(0).toLongLong();
    }
    return out;
}

Usage usage()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    Usage u;
    u.cpu = double(r.ru_utime.tv_sec) + double(r.ru_utime.tv_usec) / 1e6 +
            double(r.ru_stime.tv_sec) + double(r.ru_stime.tv_usec) / 1e6;
    u.voluntary = r.ru_nvcsw;
    u.involuntary = r.ru_nivcsw;
    u.ticks = SceneView::ticks;
    u.events = PointerWatch::events();
    u.put = SceneView::framesPut;
    return u;
}

// Runs the event loop, sleeping between events, for a while.
void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Lamp {
    std::shared_ptr<Pendant> pendant;
    std::unique_ptr<OverlayController> window;
};

} // namespace

int main(int argc, char** argv)
{
    // The Gourdlet's sprite cache goes to a folder of its own, never the user's.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString phase = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tucked");
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 30;
    const bool onlyGourdlet = phase.startsWith(QLatin1String("gourdlet"));
    const bool tucked = phase.startsWith(QLatin1String("tucked"));
    const bool lit = phase.endsWith(QLatin1String("-lit"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    QCursor::setPos(screen.left() + screen.width() / 10, screen.bottom() - screen.height() / 4);
    SystemUI::updateBar();
    SystemUI::setActive(!tucked);
    PointerWatch::setPrecise(!tucked);

    std::vector<Lamp> lamps;
    const PendantLook::Kind kinds[] = {PendantLook::Kind::gourdlet, PendantLook::Kind::bulb,
                                       PendantLook::Kind::handle};
    double right = screen.right() - 20;
    for (PendantLook::Kind kind : kinds) {
        if (onlyGourdlet && kind != PendantLook::Kind::gourdlet)
            continue;
        PendantLook look;
        look.kind = kind;
        if (kind == PendantLook::Kind::gourdlet)
            look.gourdlet = PendantLook::Gourdlet();
        // The shell's window for the default Gourdlet is 812 x 418 points.
        const QSizeF size = onlyGourdlet ? QSizeF(812, 418) : QSizeF(240, 420);
        const QRectF frame(right - size.width(), -12, size.width(), size.height());
        right -= 200;
        Lamp lamp;
        lamp.pendant = std::make_shared<Pendant>(DesktopSurroundings::shared(), look, frame.size(),
                                                 size.width() / 2, 12, lit, false, tucked);
        lamp.pendant->windowOrigin = Vec2(frame.x(), frame.y());
        lamp.pendant->soundOn = false;
        lamp.pendant->setAutoHide(false);
        lamp.window = std::make_unique<OverlayController>(lamp.pendant, frame);
        SystemUI::registerWindow(lamp.window->panel()->winId());
        lamps.push_back(std::move(lamp));
    }

    auto settled = [&] {
        for (const Lamp& lamp : lamps) {
            if (!lamp.pendant->spritesReady() || !lamp.pendant->isIdle() ||
                !lamp.window->view()->isSleeping())
                return false;
        }
        return true;
    };
    QElapsedTimer waited;
    waited.start();
    while (!settled() && waited.elapsed() < 40000)
        runFor(200);
    if (!settled()) {
        std::fprintf(stderr, "idle-cost: the lamps never came to rest\n");
        for (const Lamp& lamp : lamps)
            std::fprintf(stderr, "idle-cost   %s: sprites=%d asleep=%d idle=%d motion=%g %s\n",
                         lamp.pendant->look.kindName(), int(lamp.pendant->spritesReady()),
                         int(lamp.window->view()->isSleeping()), int(lamp.pendant->isIdle()),
                         lamp.pendant->physics().lastMotion,
                         qPrintable(lamp.pendant->debugState()));
        return 1;
    }
    // The first slow poll of the pointer starts after 4 s of stillness.
    runFor(5000);

    const std::map<QString, ThreadUse> perThreadBefore = threadUse();
    const Usage a = usage();
    runFor(seconds * 1000);
    const Usage b = usage();
    const std::map<QString, ThreadUse> perThreadAfter = threadUse();
    const double cpu = (b.cpu - a.cpu) / seconds * 100;
    std::printf("idle-cost %s over %d s: CPU %.4f%% of one core, %.2f voluntary + %.2f "
                "involuntary context switches/s (wake-ups), %.2f frames/s, %.2f pointer "
                "events/s, pointer watcher mode %d, %.2f frames/s put straight\n",
                qPrintable(phase), seconds, cpu, double(b.voluntary - a.voluntary) / seconds,
                double(b.involuntary - a.involuntary) / seconds,
                double(b.ticks - a.ticks) / seconds, double(b.events - a.events) / seconds,
                int(PointerWatch::mode()), double(b.put - a.put) / seconds);
    for (const auto& [name, use] : perThreadAfter) {
        const auto before = perThreadBefore.find(name);
        const ThreadUse was = before == perThreadBefore.end() ? ThreadUse() : before->second;
        if (use.switches > was.switches || use.ns > was.ns)
            std::printf("idle-cost   thread %s: %.2f voluntary switches/s, CPU %.4f%%\n",
                        qPrintable(name), double(use.switches - was.switches) / seconds,
                        double(use.ns - was.ns) / 1e7 / seconds);
    }
    for (const Lamp& lamp : lamps)
        std::printf("idle-cost   %s: asleep=%d idle=%d %s\n", lamp.pendant->look.kindName(),
                    int(lamp.window->view()->isSleeping()), int(lamp.pendant->isIdle()),
                    qPrintable(lamp.pendant->debugState()));
    return 0;
}
