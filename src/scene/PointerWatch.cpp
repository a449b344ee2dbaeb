#include "scene/PointerWatch.h"

#include "art/Vec2.h"
#include "platform/x11/RawPointerMonitor.h"
#include "scene/SceneView.h"
#include "scene/Surroundings.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int fastInterval = 125;
constexpr int slowInterval = 250;
// Unchanged looks of the fast poll before it slows down: 4 seconds.
constexpr int stillLimit = 32;

void moved();

// The pointer as the lamps see it: the views served share one world, so the first one's.
QPointF look()
{
    const auto& views = SceneView::running();
    return views.empty() ? QPointF() : views.front()->scene().surroundings().pointer();
}

struct Watch {
    RawPointerMonitor monitor{[](const RawPointerMonitor::Event& e) {
        // Raw motion also covers drags; presses alone move nothing.
        if (e.kind == RawPointerMonitor::Kind::Motion)
            moved();
    }};
    QPointer<QTimer> poll;
    bool pollFast = false;
    int stillLooks = 0;
    QPointF lastLook;
    bool precise = false;
    long events = 0;
    // The X server gave no raw events once: poll instead, without asking again.
    bool monitorUnavailable = false;
};

Watch& watch()
{
    static Watch w;
    return w;
}

void uninstall()
{
    Watch& w = watch();
    w.monitor.stop();
    if (w.poll)
        w.poll->stop();
}

void schedulePoll(bool fast)
{
    Watch& w = watch();
    if (!w.poll) {
        w.poll = new QTimer(QCoreApplication::instance());
        // Coarse timers let the system bunch these wake-ups with others.
        w.poll->setTimerType(Qt::CoarseTimer);
        QObject::connect(w.poll, &QTimer::timeout, &PointerWatch::pollNow);
    }
    w.poll->start(fast ? fastInterval : slowInterval);
    w.pollFast = fast;
    w.stillLooks = 0;
}

void install()
{
    Watch& w = watch();
    if (w.monitor.isRunning() || (w.poll && w.poll->isActive()) || SceneView::running().empty())
        return;
    // The monitor's X connection must close while the application still exists.
    static const bool closesAtExit = (qAddPostRoutine(uninstall), true);
    (void)closesAtExit;
    if (w.precise && !w.monitorUnavailable) {
        if (w.monitor.start())
            return;
        w.monitorUnavailable = true;
        std::fprintf(stderr, "glowhook: pointer watcher polls the pointer instead\n");
    }
    schedulePoll(true);
}

void moved()
{
    watch().events += 1;
    PointerWatch::serve(look());
}

} // namespace

void PointerWatch::add(SceneView*)
{
    install();
}

void PointerWatch::remove(SceneView* view)
{
    const auto& views = SceneView::running();
    if (std::none_of(views.begin(), views.end(), [view](SceneView* v) { return v != view; }))
        uninstall();
}

void PointerWatch::setPrecise(bool on)
{
    Watch& w = watch();
    if (on == w.precise)
        return;
    w.precise = on;
    uninstall();
    install();
}

bool PointerWatch::precise()
{
    return watch().precise;
}

PointerWatch::Mode PointerWatch::mode()
{
    const Watch& w = watch();
    if (w.monitor.isRunning())
        return Mode::precise;
    if (w.poll && w.poll->isActive())
        return w.pollFast ? Mode::fastPoll : Mode::slowPoll;
    return Mode::off;
}

long PointerWatch::events()
{
    return watch().events;
}

int PointerWatch::pollInterval()
{
    const Watch& w = watch();
    return w.poll && w.poll->isActive() ? w.poll->interval() : 0;
}

void PointerWatch::pollNow()
{
    Watch& w = watch();
    if (!w.poll || !w.poll->isActive())
        return;
    const QPointF p = look();
    if (p != w.lastLook) {
        w.lastLook = p;
        if (!w.pollFast)
            schedulePoll(true);
        w.stillLooks = 0;
        serve(p);
        return;
    }
    w.stillLooks += 1;
    if (w.pollFast && w.stillLooks >= stillLimit)
        schedulePoll(false);
}

void PointerWatch::serve(QPointF global)
{
    // A copy: waking a view must not disturb the walk.
    const std::vector<SceneView*> views = SceneView::running();
    for (SceneView* view : views) {
        if (!view->window()->isVisible())
            continue;
        const QPointF origin = view->mapToGlobal(QPointF(0, 0));
        const Vec2 m(global.x() - origin.x(), global.y() - origin.y());
        OverlayScene& scene = view->scene();
        if (view->isSleeping()) {
            if (!scene.attentionZone().contains(m.point()))
                continue;
            view->wake();
        }
        if (view->isDragging())
            continue;
        const bool wants = scene.wantsMouse(m);
        if (view->ignoresMouse() == wants)
            view->setIgnoresMouse(!wants);
        if (wants)
            view->wake();
    }
}
