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
// Unchanged looks of the fast poll before it slows down or waits for motion: 4 seconds.
constexpr int stillLimit = 32;

void rawMotion();

// The views served share one world: the first one's.
Surroundings* world()
{
    const auto& views = SceneView::running();
    return views.empty() ? nullptr : &views.front()->scene().surroundings();
}

// The pointer as the lamps see it.
QPointF look()
{
    Surroundings* w = world();
    return w ? w->pointer() : QPointF();
}

struct Watch {
    RawPointerMonitor monitor{[](const RawPointerMonitor::Event&) { rawMotion(); },
                              RawPointerMonitor::Wanted::motion};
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

// Starts the monitor, unpaused; false (once on stderr) where the X server has no raw events.
bool startMonitor()
{
    Watch& w = watch();
    if (w.monitorUnavailable)
        return false;
    w.monitor.setPaused(false);
    if (w.monitor.start())
        return true;
    w.monitorUnavailable = true;
    std::fprintf(stderr, "glowhook: pointer watcher polls the pointer instead\n");
    return false;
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
    // Looks have taken over from the motion trigger.
    if (w.monitor.isRunning())
        w.monitor.setPaused(true);
}

// The pointer has been still for a while: instead of looking at it, wait for the mouse to
// move. Raw motion wakes nothing while the mouse is still; a pointer the X server does not move
// (a script's) is looked at slowly instead.
void awaitMotion()
{
    Watch& w = watch();
    Surroundings* lamps = world();
    if (lamps && lamps->pointerIsTheMouse() && startMonitor()) {
        w.poll->stop();
        return;
    }
    schedulePoll(false);
}

void install()
{
    Watch& w = watch();
    if ((w.monitor.isRunning() && !w.monitor.isPaused()) || (w.poll && w.poll->isActive()) ||
        SceneView::running().empty())
        return;
    // The monitor's X connection must close while the application still exists.
    static const bool closesAtExit = (qAddPostRoutine(uninstall), true);
    (void)closesAtExit;
    if (w.precise && startMonitor())
        return;
    schedulePoll(true);
}

// Precise mode serves every move; otherwise the first move after stillness hands back to the
// fast poll, which serves it at once.
void rawMotion()
{
    Watch& w = watch();
    if (w.monitor.isPaused())
        return;
    w.events += 1;
    if (w.precise) {
        PointerWatch::serve(look());
        return;
    }
    schedulePoll(true);
    PointerWatch::pollNow();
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
    if (w.monitor.isRunning() && !w.monitor.isPaused())
        return w.precise ? Mode::precise : Mode::awaitingMotion;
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
        awaitMotion();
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
        if (!view->shapesInput() && view->ignoresMouse() == wants)
            view->setIgnoresMouse(!wants);
        if (wants)
            view->wake();
    }
}
