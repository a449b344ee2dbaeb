// Costs of a lamp per frame: one step of each kind (physics and the layer update), the full
// repaint of a swinging default Gourdlet at pixel scale 2, and the repaint of only its flicker
// layers while it rests. Allocations are counted per step.
#include "dispatch/WorkPool.h"
#include "scene/OfflineSurroundings.h"
#include "scene/Pendant.h"
#include "scene/layers/LayerRenderer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

std::atomic<long> allocations{0};

PendantLook lookOf(PendantLook::Kind kind)
{
    PendantLook look;
    look.kind = kind;
    look.cordLen = 40;
    look.cord = CordStyle::jute;
    look.finish = Finish::black;
    if (kind == PendantLook::Kind::gourdlet)
        look.gourdlet = PendantLook::Gourdlet();
    return look;
}

// The shell's window for the default Gourdlet is 812 x 418 points.
const QSizeF view(812, 418);

struct Lamp {
    std::shared_ptr<OfflineSurroundings> world = std::make_shared<OfflineSurroundings>();
    double& now = world->time;
    std::unique_ptr<Pendant> p;
    explicit Lamp(PendantLook::Kind kind, bool lit = true)
    {
        p = std::make_unique<Pendant>(world, lookOf(kind), view, view.width() / 2, 12, lit, false,
                                      false, 2.0);
        p->soundOn = false;
        p->offline = true;     // never rests: every step simulates
        p->setAutoHide(false); // hangs down however long it runs
        QElapsedTimer wait;
        wait.start();
        while (!p->spritesReady() && wait.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        WorkPool::sprites().waitForIdle();
        run(2);
    }
    ~Lamp() { p->teardown(); }
    void frame()
    {
        now += 1.0 / 60;
        p->step(1.0 / 60, now, Vec2(-999, -999), Vec2());
    }
    void run(double seconds)
    {
        for (double t = 0; t < seconds; t += 1.0 / 60)
            frame();
    }
};

// The same two seconds of swinging, again and again: the lamp is pushed sideways and twisted
// once, and every two seconds its cord is put back as it was just after the push, so every
// run paints the same poses.
class Swinging {
public:
    explicit Swinging(Lamp& lamp)
        : lamp(lamp)
    {
        CordPhysics& c = lamp.p->physics();
        for (CordPhysics::Pt& pt : c.pts)
            pt.q.x = pt.p.x - 1.2 * (pt.p.y - c.topY) / 120;
        c.twistV = 0.6;
        lamp.frame();
        start = c.pts;
        twist = c.twist;
        twistV = c.twistV;
    }
    void frame()
    {
        if (++frames % 120 == 0) {
            CordPhysics& c = lamp.p->physics();
            c.pts = start;
            c.twist = twist;
            c.twistV = twistV;
        }
        lamp.frame();
    }

private:
    Lamp& lamp;
    std::vector<CordPhysics::Pt> start;
    double twist = 0;
    double twistV = 0;
    long frames = 0;
};

void stepOf(benchmark::State& state, PendantLook::Kind kind)
{
    Lamp lamp(kind);
    Swinging swinging(lamp);
    long frames = 0;
    long stepAllocs = 0;
    long drawAllocs = 0;
    for (auto _ : state) {
        const long before = allocations.load();
        swinging.frame();
        stepAllocs += allocations.load() - before;
        ++frames;
    }
    const long before = allocations.load();
    for (int i = 0; i < 100; ++i)
        lamp.p->render(lamp.now);
    drawAllocs = allocations.load() - before;
    state.counters["allocs/step"] = double(stepAllocs) / double(frames);
    state.counters["allocs/draw"] = double(drawAllocs) / 100.0;
    state.counters["allocs/physics"] = double(stepAllocs) / double(frames) - drawAllocs / 100.0;
}

void BM_StepGourdlet(benchmark::State& s)
{
    stepOf(s, PendantLook::Kind::gourdlet);
}
void BM_StepBulb(benchmark::State& s)
{
    stepOf(s, PendantLook::Kind::bulb);
}
void BM_StepHandle(benchmark::State& s)
{
    stepOf(s, PendantLook::Kind::handle);
}

// What the window does: clear the area that changed and draw the tree into it.
void repaint(QImage& target, Layer& root, const QRectF& area, double now)
{
    QPainter p(&target);
    p.scale(2, 2);
    LayerRenderer::repaint(p, root, now, area);
}

void BM_FullRepaintGourdlet(benchmark::State& state)
{
    Lamp lamp(PendantLook::Kind::gourdlet);
    Swinging swinging(lamp);
    QImage target(int(view.width() * 2), int(view.height() * 2),
                  QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QRectF last;
    for (auto _ : state) {
        state.PauseTiming();
        swinging.frame();
        state.ResumeTiming();
        const QRectF painted = LayerRenderer::paintedRect(*lamp.p->root(), lamp.now);
        const QRectF dirty = last.isNull() ? painted : painted.united(last);
        last = painted;
        repaint(target, *lamp.p->root(), dirty, lamp.now);
    }
}

void BM_FlickerRepaintGourdlet(benchmark::State& state)
{
    Lamp lamp(PendantLook::Kind::gourdlet);
    // A live lamp at rest: only its flicker animations change.
    lamp.p->offline = false;
    lamp.p->setAutoHide(false);
    lamp.run(20);
    if (!lamp.p->isIdle()) {
        const CordPhysics& c = lamp.p->physics();
        fprintf(stderr, "%s lm=%g tw=%g twv=%g lit=%g av=%g pull=%g\n",
                qPrintable(lamp.p->debugState()), c.lastMotion, c.twist, c.twistV,
                lamp.p->light().amount, c.anchorV, c.pullOut);
        state.SkipWithError("the lamp did not come to rest");
    }
    QImage target(int(view.width() * 2), int(view.height() * 2),
                  QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    double t = lamp.now;
    for (auto _ : state) {
        t += 1.0 / 30;
        const QRectF live = LayerRenderer::liveRect(*lamp.p->root(), t);
        repaint(target, *lamp.p->root(), live, t);
    }
}

} // namespace

void* operator new(std::size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

BENCHMARK(BM_StepGourdlet);
BENCHMARK(BM_StepBulb);
BENCHMARK(BM_StepHandle);
BENCHMARK(BM_FullRepaintGourdlet)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FlickerRepaintGourdlet)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
