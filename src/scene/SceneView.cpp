/*
 * Runs a scene from three timers: the frame timer steps it, the deadline timer ends a sleep, and
 * the live timer repaints self-changing layers without a step. Showing the widget starts the loop
 * and hiding it ends it. A tick reads the pointer, steps the scene, schedules a repaint if the
 * scene asks for one, then settles click-through and chooses between the current rate, the idle
 * rate and sleep. wake() is the way back to full rate, for input, the deadline and the scene
 * alike.
 */
#include "scene/SceneView.h"

#include "platform/x11/OverlayShape.h"
#include "platform/x11/WindowPixels.h"
#include "scene/PointerWatch.h"
#include "scene/Profile.h"
#include "scene/Surroundings.h"
#include "scene/layers/LayerRenderer.h"
#include "scene/layers/MediaTime.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

long SceneView::ticks = 0;
long SceneView::framesPut = 0;
std::vector<SceneView*> SceneView::running_;

SceneView::SceneView(std::shared_ptr<OverlayScene> scene, QWidget* parent)
    : QWidget(parent)
    , scene_(std::move(scene))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
    frameTimer.setTimerType(Qt::PreciseTimer);
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.setSingleShot(true);
    liveTimer.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer, &QTimer::timeout, this, &SceneView::tick);
    connect(&deadline, &QTimer::timeout, this, &SceneView::wake);
    connect(&liveTimer, &QTimer::timeout, this, &SceneView::liveRepaint);
    // The scene is shared and may outlive the view, so its callback holds a guarded pointer that
    // turns null with the view.
    QPointer<SceneView> self(this);
    scene_->wake = [self] {
        if (self)
            self->wake();
    };
    // A window already on screen starts the loop here; a show event that follows finds `linked`
    // set and does nothing.
    if (window()->isVisible())
        startLink();
}

SceneView::~SceneView()
{
    // Takes the raw pointer to this view out of the running list and the pointer watcher before
    // the object goes.
    stop();
    scene_->wake = nullptr;
}

double SceneView::clock() const
{
    return scene_->surroundings().now();
}

// Rounds to whole milliseconds: 60 Hz gives 17, 144 Hz gives 7. No screen, or a rate of 1 Hz or
// less, counts as 60 Hz.
int SceneView::fullInterval() const
{
    const QScreen* s = screen();
    const double hz = s && s->refreshRate() > 1 ? s->refreshRate() : 60;
    return std::max(1, int(std::lround(1000.0 / hz)));
}

void SceneView::startLink()
{
    if (stopped || linked)
        return;
    linked = true;
    // Time spent hidden must not count as part of the first step.
    last = clock();
    sleeping = false;
    lowRate = false;
    frameTimer.start(fullInterval());
    // Whatever was shown before the first frame is repainted by it.
    lastPainted = QRectF(rect());
    running_.push_back(this);
    PointerWatch::add(this);
    if (QWindow* w = window()->windowHandle())
        w->installEventFilter(this);
    inputShaped = OverlayShape::inputShapeAvailable();
    // Forgetting the old region makes the first tick send one even if the hit area has not
    // changed.
    inputRegion.reset();
    // Decided once per start of the loop: a compositor that comes or goes later counts from the
    // next show.
    shaping = OverlayShape::available() && !OverlayShape::compositorRunning();
    if (shaping) {
        static bool told = false;
        if (!told) {
            told = true;
            qInfo("overlay: no compositor (no owner of _NET_WM_CM_S0): lamp windows are "
                  "shaped to their opaque pixels");
        }
    }
}

void SceneView::dropLink()
{
    frameTimer.stop();
    deadline.stop();
    liveTimer.stop();
    // Hiding and then stopping both come here; the flag makes the view leave the list and the
    // watcher once.
    if (linked) {
        running_.erase(std::remove(running_.begin(), running_.end(), this), running_.end());
        PointerWatch::remove(this);
    }
    linked = false;
}

void SceneView::stop()
{
    // Set for good, so a later show event cannot start the loop again.
    stopped = true;
    dropLink();
}

void SceneView::showEvent(QShowEvent*)
{
    startLink();
}

void SceneView::hideEvent(QHideEvent*)
{
    dropLink();
}

// A view can be both at the idle rate and asleep, as sleep() leaves `lowRate` set, so both cases
// are checked in turn.
void SceneView::wake()
{
    if (!linked)
        return;
    if (lowRate) {
        frameTimer.setInterval(fullInterval());
        lowRate = false;
        last = clock();
    }
    if (sleeping) {
        sleeping = false;
        deadline.stop();
        last = clock();
        // Without an earlier position the next tick computes no velocity; otherwise the whole way
        // the pointer went during the sleep would count as one frame's move.
        lastMouse.reset();
        frameTimer.start(fullInterval());
        if (Profile::on())
            Profile::log(QString::asprintf("profile %s: awake", scene_->typeName()));
    }
}

std::optional<int> SceneView::deadlineInterval() const
{
    if (!deadline.isActive())
        return std::nullopt;
    // The length the timer was started with, not the time left.
    return deadline.interval();
}

std::optional<int> SceneView::liveInterval() const
{
    if (!liveTimer.isActive())
        return std::nullopt;
    return liveTimer.interval();
}

bool SceneView::ignoresMouse() const
{
    const QWindow* w = window()->windowHandle();
    return w && w->flags().testFlag(Qt::WindowTransparentForInput);
}

void SceneView::setIgnoresMouse(bool ignore)
{
    if (QWindow* w = window()->windowHandle())
        w->setFlag(Qt::WindowTransparentForInput, ignore);
}

void SceneView::tick()
{
    if (!linked || !window()->isVisible())
        return;
    ++ticks;
    const double t = clock();
    // The lower bound keeps the division below away from zero, the upper one keeps a late frame
    // from making a huge step. At the idle rate 0.1 s pass between ticks but `dt` is 0.05; `t`
    // still carries the real time.
    const double dt = std::clamp(t - last, 1.0 / 240, 0.05);
    last = t;

    // The pointer is asked for, not taken from mouse events, which do not arrive while the window
    // is click-through. It is then made relative to the view.
    const QPointF pointer = scene_->surroundings().pointer();
    const QPointF origin = mapToGlobal(QPointF(0, 0));
    const Vec2 m(pointer.x() - origin.x(), pointer.y() - origin.y());
    // Averages the old velocity with the new one to calm jitter: from rest, 10 points in 0.02 s is
    // 500 points a second and gives 250, the same move again 375.
    if (lastMouse)
        mouseVel = mouseVel * 0.5 + (m - *lastMouse) / dt * 0.5;
    lastMouse = m;

    const double stepStart = Profile::on() ? mediaTime() : 0;
    // Goes before the step, so the step already works with this frame's drag position.
    if (dragging)
        scene_->mouseDragged(m);
    scene_->step(dt, t, m, mouseVel);
    if (scene_->takeRedraw()) {
        redraw(t);
        updateInputRegion();
    } else {
        // A step without a redraw can still start or end a self-running animation, and the window
        // needs an input region even if nothing was ever redrawn.
        updateLiveTimer(t);
        if (!inputRegion)
            updateInputRegion();
    }

    if (Profile::on()) {
        const double spent = mediaTime() - stepStart;
        if (prof.since == 0)
            prof.since = t;
        prof.frames += 1;
        prof.worstGap = std::max(prof.worstGap, dt);
        if (dt > 0.02)
            prof.slowGaps += 1;
        prof.stepTotal += spent;
        prof.worstStep = std::max(prof.worstStep, spent);
        // Reports about every two seconds and starts the counts afresh.
        if (t - prof.since > 2) {
            Profile::log(QString::asprintf(
                "profile %s: %d frames, worst gap %.1f ms, gaps >20ms: %d, "
                "step avg %.2f ms, worst %.2f ms",
                scene_->typeName(), prof.frames, prof.worstGap * 1000, prof.slowGaps,
                prof.stepTotal / prof.frames * 1000, prof.worstStep * 1000));
            prof = FrameStats();
            prof.since = t;
        }
    }

    if (dragging) {
        // The window must keep receiving the drag, whatever the scene says about the point
        // (with an input region, the press's implicit grab sees to it).
        if (!inputShaped && ignoresMouse())
            setIgnoresMouse(false);
        // Leaving here also keeps a drag from falling to the idle rate or asleep.
        return;
    }
    const bool wants = scene_->wantsMouse(m);
    // Equal values mean a mismatch: a window that ignores the mouse while the scene wants it, or
    // the reverse. Setting the flag only then spares a window change per frame.
    if (!inputShaped && ignoresMouse() == wants)
        setIgnoresMouse(!wants);

    // The rate stays as it is here; only wake() raises it.
    if (wants || !scene_->isIdle())
        return;
    // Near the lamp the view keeps looking at 10 frames a second (100 ms); farther away it can
    // stop, as the pointer watcher wakes it.
    if (scene_->attentionZone().contains(m.point())) {
        if (!lowRate) {
            lowRate = true;
            frameTimer.setInterval(int(std::lround(1000.0 / idleRate)));
        }
    } else {
        sleep();
    }
}

void SceneView::sleep()
{
    if (sleeping || !linked)
        return;
    sleeping = true;
    frameTimer.stop();
    const double now = clock();
    // Without a deadline the view sleeps until something calls wake().
    const std::optional<double> d = scene_->nextDeadline();
    if (Profile::on())
        Profile::log(QString::asprintf("profile %s: asleep (deadline in %.1f s)",
                                       scene_->typeName(),
                                       d ? *d - now : std::numeric_limits<double>::quiet_NaN()));
    if (d) {
        // The extra 10 ms put the wake-up just past the deadline, so the scene finds it due. A
        // deadline 2.5 s away gives about 2510 ms; one already past gives 50 ms, which keeps the
        // view from spinning between sleep and wake.
        const double seconds = std::max(*d - now + 0.01, 0.05);
        deadline.start(int(std::ceil(seconds * 1000)));
    }
}

// Schedules a repaint of where the lamp was together with where it is now, so a moved lamp leaves
// no trace. Two more points on each side cover soft edges.
void SceneView::redraw(double now)
{
    const QRectF painted = LayerRenderer::paintedRect(*scene_->root(), now);
    QRectF dirty = painted;
    if (!lastPainted.isNull())
        dirty = dirty.isNull() ? lastPainted : dirty.united(lastPainted);
    lastPainted = painted;
    lastFullRedraw = now;
    if (!dirty.isNull())
        update(dirty.toAlignedRect().adjusted(-2, -2, 2, 2));
    updateLiveTimer(now);
    if (shaping)
        updateShape(now);
}

void SceneView::updateLiveTimer(double now)
{
    const double rate = isVisible() ? LayerRenderer::liveRate(*scene_->root(), now) : 0;
    if (rate <= 0) {
        liveTimer.stop();
        return;
    }
    const int ms = std::max(1, int(std::lround(1000.0 / rate)));
    // Restarting begins the interval anew. At 30 repaints a second (33 ms), frames every 17 ms
    // would put the timer off forever, so it is started only when stopped or when the rate
    // changes.
    if (!liveTimer.isActive() || liveTimer.interval() != ms)
        liveTimer.start(ms);
}

void SceneView::liveRepaint()
{
    if (!isVisible())
        return;
    const double now = clock();
    // A frame that just redrew the whole lamp already showed the animations.
    if (now - lastFullRedraw < liveTimer.interval() * 0.0005) {
        updateLiveTimer(now);
        return;
    }
    const QRectF live = LayerRenderer::liveRect(*scene_->root(), now);
    QRectF dirty = live;
    if (!lastLive.isNull())
        dirty = dirty.isNull() ? lastLive : dirty.united(lastLive);
    lastLive = live;
    if (!dirty.isNull()) {
        const QRect area = dirty.toAlignedRect().adjusted(-2, -2, 2, 2);
        // Where the direct way is closed, the toolkit's ordinary repaint takes over.
        if (!putLive(area, now))
            update(area);
    }
    updateLiveTimer(now);
}

// Null means the caller must repaint through the toolkit. The view must sit at the window's top
// left, because canvas positions are used as window positions unchanged.
WindowPixels* SceneView::livePixels()
{
    // Without a compositor the window is shaped to what it shows, on full repaints only.
    if (shaping || !OverlayShape::available() || mapTo(window(), QPoint(0, 0)) != QPoint(0, 0))
        return nullptr;
    const auto id = std::uint32_t(window()->winId());
    // The toolkit may give the widget a new native window, and the old connection would then draw
    // to the wrong one.
    if (!direct || direct->window() != id)
        direct = std::make_unique<WindowPixels>(id);
    return direct->ok() ? direct.get() : nullptr;
}

// Returns true when nothing more is to be done, also for an area wholly outside the view, and
// false to ask for an ordinary repaint.
bool SceneView::putLive(const QRect& area, double now)
{
    WindowPixels* out = livePixels();
    if (!out)
        return false;
    if (!area.intersects(rect()))
        return true;
    const double ratio = devicePixelRatioF();
    const QRect all(0, 0, int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    // The canvas is the window's size: the drawing sees the window's own transform, so its
    // pixels, and the pictures the layers keep of themselves, are the backing store's.
    QImage& canvas = out->canvas(all.size());
    if (canvas.isNull())
        return false;
    canvas.setDevicePixelRatio(ratio);
    // The canvas keeps its pixels from frame to frame, unless it is a new one.
    if (out->canvasNumber() != liveCanvas) {
        // The memory describes the pixels of one canvas; kept for another, it would leave stale
        // pixels uncleared.
        liveMemory.forget();
        liveCanvas = out->canvasNumber();
    }
    QRect drawn;
    {
        QPainter p(&canvas);
        drawn = LayerRenderer::repaint(p, *scene_->root(), now, QRectF(area), false, &liveMemory);
    }
    out->put(drawn, drawn.topLeft());
    ++framesPut;
    // Adds up over frames until a paint covers it or an expose asks for it.
    storeBehind |= area;
    return true;
}

bool SceneView::eventFilter(QObject* watched, QEvent* event)
{
    // What the window shows again comes from the backing store: it catches up first.
    if (event->type() == QEvent::Expose && watched == window()->windowHandle() &&
        !storeBehind.isNull()) {
        update(storeBehind);
        storeBehind = QRect();
    }
    return QWidget::eventFilter(watched, event);
}

void SceneView::updateShape(double now)
{
    // Taking a snapshot and reshaping is costly, so it happens at most 20 times a second.
    if (now - lastShape < 0.05)
        return;
    lastShape = now;
    // Only pixels at least half opaque are shown; without blending the rest would be black.
    const QImage image = LayerRenderer::snapshot(*scene_->root(), size(), 1, now);
    const QImage mask = image.createAlphaMask(Qt::ThresholdAlphaDither);
    QRegion region(QBitmap::fromImage(mask));
    const double ratio = devicePixelRatioF();
    // The snapshot is one pixel per point, while the shape is in device pixels. Rectangles grow
    // outwards to whole pixels, so no gaps open: at ratio 1.5 a pixel from 1 to 2 covers 1.5 to 3
    // and becomes 1 to 3.
    if (ratio != 1) {
        QRegion scaled;
        for (const QRect& r : region)
            scaled += QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio)
                          .toAlignedRect();
        region = scaled;
    }
    region.translate(mapTo(window(), QPoint(0, 0)) * ratio);
    if (region == shape)
        return;
    shape = region;
    OverlayShape::setBoundingShape(uint32_t(window()->winId()), region);
}

void SceneView::updateInputRegion()
{
    if (!inputShaped)
        return;
    const double ratio = devicePixelRatioF();
    QRegion region = scene_->hitArea().pixels(ratio);
    region.translate(mapTo(window(), QPoint(0, 0)) * ratio);
    // An unset region differs from an empty one, so an empty hit area is still sent once and lets
    // presses through.
    if (inputRegion && region == *inputRegion)
        return;
    inputRegion = region;
    OverlayShape::setInputShape(uint32_t(window()->winId()), region);
}

void SceneView::paintEvent(QPaintEvent* event)
{
    // A flicker frame still on its way on our own connection would land over this paint.
    if (direct)
        direct->finish();
    // Only a paint that covers the whole lagging area settles it; after a smaller one it stays
    // noted for the next expose.
    if (storeBehind.isValid() && event->rect().contains(storeBehind))
        storeBehind = QRect();
    QPainter p(this);
    // On X11 the backing store of a window with an alpha channel clears what is repainted
    // before each paint: no need to clear it again.
    const QPaintDevice* store = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    const bool cleared = QGuiApplication::platformName() == QLatin1String("xcb") && store &&
                         store->devType() == QInternal::Image &&
                         static_cast<const QImage*>(store)->hasAlphaChannel();
    LayerRenderer::repaint(p, *scene_->root(), clock(), QRectF(event->rect()), cleared);
}

void SceneView::mousePressEvent(QMouseEvent* event)
{
    const Vec2 p(event->position());
    if (event->button() == Qt::LeftButton) {
        // Dragging is fed by tick(), so a sleeping view must run again first.
        wake();
        dragging = true;
        scene_->mouseDown(p);
    } else if (event->button() == Qt::RightButton) {
        wake();
        if (std::unique_ptr<QMenu> menu = scene_->contextMenu(p)) {
            // popup() returns while the menu is still open, so ownership passes to the menu
            // itself, which deletes itself on closing.
            QMenu* shown = menu.release();
            shown->setAttribute(Qt::WA_DeleteOnClose);
            shown->popup(event->globalPosition().toPoint());
        }
    }
}

void SceneView::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go of another button must not end a left-button drag.
    if (event->button() != Qt::LeftButton)
        return;
    wake();
    dragging = false;
    scene_->mouseUp(Vec2(event->position()));
}

void SceneView::mouseMoveEvent(QMouseEvent*)
{
    // Drags are fed from the pointer position every frame.
}
