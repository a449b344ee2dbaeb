// The frame loop's rules with an injected clock: time-step clamp, pointer velocity,
// click-through, the idle rate, sleep with its deadline and the profiling line.
#include "scene/SceneView.h"
#include "FakeScene.h"
#include "scene/OfflineSurroundings.h"
#include "scene/OverlayPanel.h"
#include "scene/Profile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace {

// Members are built in the order they are declared, so `world` must stay first: `now` and
// `pointer` are references into it, and `scene` is made from it. Writing to either reference
// changes what the view reads at its next tick.
struct Loop {
    std::shared_ptr<OfflineSurroundings> world = std::make_shared<OfflineSurroundings>();
    double& now = world->time;
    QPointF& pointer = world->pointerAt;
    std::shared_ptr<FakeScene> scene = std::make_shared<FakeScene>(world);
    OverlayPanel panel{QRectF(200, 0, 300, 200)};
    SceneView* view;

    Loop()
    {
        now = 100;
        pointer = QPointF(250, 50);
        view = new SceneView(scene, &panel);
        view->setGeometry(0, 0, 300, 200);
        panel.show();
    }
    // Moves the clock first and then ticks by hand, so the step the view measures is exactly
    // `seconds`, however long the test really takes.
    void tickAfter(double seconds)
    {
        now += seconds;
        view->tick();
    }
};

} // namespace

// The bounds checked are 1/240 s, about 4.17 ms, and 50 ms: a gap of 1 s reaches the scene as
// 0.05, a gap of 1 ms as 1/240, and 16 ms lies between them and passes unchanged.
TEST(FrameLoop, TimeStepIsClampedBetweenAQuarterMillisecondAndFiftyMilliseconds)
{
    Loop loop;
    ASSERT_TRUE(loop.view->isRunning());
    loop.tickAfter(1.0);
    loop.tickAfter(0.001);
    loop.tickAfter(0.016);
    ASSERT_EQ(loop.scene->dts.size(), 3u);
    EXPECT_DOUBLE_EQ(loop.scene->dts[0], 0.05);
    EXPECT_DOUBLE_EQ(loop.scene->dts[1], 1.0 / 240);
    // Compared with a tolerance, because the step is the difference of two clock readings near 101
    // and carries their rounding.
    EXPECT_NEAR(loop.scene->dts[2], 0.016, 1e-9);
}

TEST(FrameLoop, ThePointerOfTheScenesWorldIsWhatTheSceneSees)
{
    Loop loop;
    // The world's pointer is in global coordinates; adding the view's origin makes the expected
    // scene point exactly (12.5, 7).
    const QPointF origin = loop.view->mapToGlobal(QPointF(0, 0));
    loop.pointer = origin + QPointF(12.5, 7);
    loop.tickAfter(0.016);
    EXPECT_EQ(loop.scene->mice.back(), Vec2(12.5, 7));
}

TEST(FrameLoop, PointerVelocityIsSmoothedAndSkipsTheFirstFrameAfterSleep)
{
    Loop loop;
    loop.tickAfter(0.02);
    loop.pointer += QPointF(2, 0);
    loop.tickAfter(0.02); // 100 points per second, half taken
    EXPECT_NEAR(loop.view->pointerVelocity().x, 50, 1e-9);

    loop.scene->idle = true;
    loop.tickAfter(0.02); // pointer still: velocity halves, then the view sleeps
    ASSERT_TRUE(loop.view->isSleeping());
    const Vec2 before = loop.view->pointerVelocity();
    loop.view->wake();
    // 40 points in 0.02 s would be 2000 points per second. Had this frame counted, the smoothed
    // velocity would have jumped; the exact comparison below shows it was left alone.
    loop.pointer += QPointF(40, 0);
    loop.tickAfter(0.02);
    EXPECT_EQ(loop.view->pointerVelocity(), before);
}

TEST(FrameLoop, ClickThroughFollowsTheSceneExceptWhileDragging)
{
    Loop loop;
    EXPECT_TRUE(loop.panel.ignoresMouseEvents());
    loop.scene->wantsAll = true;
    loop.tickAfter(0.016);
    EXPECT_FALSE(loop.panel.ignoresMouseEvents());
    loop.scene->wantsAll = false;
    loop.tickAfter(0.016);
    EXPECT_TRUE(loop.panel.ignoresMouseEvents());

    // Sent straight to the view, so the press arrives although the panel is letting clicks through
    // at this moment. `wantsAll` is still false, so only the drag can keep the panel taking the
    // mouse on the next tick.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(loop.view, &press);
    ASSERT_TRUE(loop.view->isDragging());
    loop.tickAfter(0.016);
    EXPECT_FALSE(loop.panel.ignoresMouseEvents());
    EXPECT_TRUE(loop.panel.isVisible());
}

TEST(FrameLoop, IdleSceneRunsAtTheIdleRateNearThePointerAndSleepsElsewhere)
{
    Loop loop;
    loop.scene->idle = true;
    const QPointF origin = loop.view->mapToGlobal(QPointF(0, 0));
    loop.scene->zone = QRectF(0, 0, 100, 100);
    loop.pointer = origin + QPointF(50, 50);
    loop.tickAfter(0.016);
    EXPECT_TRUE(loop.view->isLowRate());
    EXPECT_EQ(loop.view->frameInterval(), 100);
    EXPECT_FALSE(loop.view->isSleeping());

    loop.view->wake();
    EXPECT_FALSE(loop.view->isLowRate());
    loop.pointer = origin + QPointF(250, 150);
    loop.tickAfter(0.016);
    EXPECT_TRUE(loop.view->isSleeping());
    EXPECT_FALSE(loop.view->deadlineInterval()); // no deadline: sleeps until woken

    const size_t steps = loop.scene->dts.size();
    loop.tickAfter(0.016); // a stray tick of a sleeping view still steps (the timer is off)
    loop.view->wake();
    EXPECT_FALSE(loop.view->isSleeping());
    // Five seconds pass after the wake, yet the scene gets a step of 0.05: a long gap never
    // reaches the physics whole.
    loop.tickAfter(5.0);
    EXPECT_DOUBLE_EQ(loop.scene->dts.back(), 0.05);
    EXPECT_GT(loop.scene->dts.size(), steps);
}

TEST(FrameLoop, SleepDeadlineIsNeverShorterThanFiftyMilliseconds)
{
    struct Case {
        double dueIn;
        int interval;
    };
    // The interval runs 10 ms past the deadline, so 2 s left gives 2010 ms. With 10 ms left, or a
    // deadline already 3 s gone, the floor of 50 ms applies.
    for (const Case c : {Case{0.01, 50}, Case{2.0, 2010}, Case{-3.0, 50}}) {
        Loop loop;
        loop.scene->idle = true;
        // `tickAfter` adds 0.016 before the view looks at the deadline, so adding it here too
        // leaves exactly `dueIn` seconds at the tick.
        loop.scene->due = loop.now + 0.016 + c.dueIn;
        loop.tickAfter(0.016);
        ASSERT_TRUE(loop.view->isSleeping());
        EXPECT_EQ(loop.view->deadlineInterval().value_or(-1), c.interval) << c.dueIn;
    }
}

// Stopping is final: `wake` does not start the view again, and even a direct tick gives the scene
// no step.
TEST(FrameLoop, StoppedViewNeverWakes)
{
    Loop loop;
    loop.view->stop();
    loop.view->wake();
    loop.tickAfter(0.016);
    EXPECT_FALSE(loop.view->isRunning());
    EXPECT_TRUE(loop.scene->dts.empty());
}

TEST(FrameLoop, AnimatedLayersOfASleepingSceneRepaintAtTheirOwnRateWithoutTicks)
{
    Loop loop;
    auto flame = Layer::make();
    flame->contents = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    flame->contents.fill(Qt::white);
    flame->setFrame(QRectF(10, 10, 20, 20));
    KeyframeAnimation a;
    a.keyPath = "opacity";
    a.values = {0.2, 1, 0.2};
    a.duration = 24;
    a.repeatForever = true;
    // Begun 3 s ago and repeating, the animation is already under way at the first tick and cannot
    // run out during the test.
    a.beginTime = loop.now - 3;
    flame->addAnimation("flicker", a);
    loop.scene->tree->addSublayer(flame);
    loop.scene->idle = true;
    loop.tickAfter(0.016);
    ASSERT_TRUE(loop.view->isSleeping());
    EXPECT_EQ(loop.view->liveInterval().value_or(-1), 67);

    // The counter is static, shared by all views, so the test compares it with its value at this
    // point and not with zero.
    const long ticks = SceneView::ticks;
    const size_t steps = loop.scene->dts.size();
    // The live timer fires every 67 ms: some four repaints, none of them a frame.
    EXPECT_TRUE(TestSupport::holdsFor(
        [&] { return SceneView::ticks == ticks && loop.scene->dts.size() == steps; }, 300));
    EXPECT_TRUE(loop.view->liveInterval());

    // The live interval is looked at again only once the view is woken and ticked; after that the
    // scene sleeps with nothing left to repaint.
    flame->removeAnimation("flicker");
    loop.view->wake();
    loop.tickAfter(0.016);
    EXPECT_FALSE(loop.view->liveInterval());
}

namespace {
// Kept at namespace scope because Qt's message handler is a plain function pointer and cannot
// carry state of its own.
QStringList captured;
void capture(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    captured << msg;
}
} // namespace

TEST(FrameLoop, ProfilingLogsFrameStatisticsEveryTwoSeconds)
{
    const TestSupport::ScopedEnv profile("GH_PROFILE", "1");
    ASSERT_TRUE(Profile::on());
    Loop loop;
    captured.clear();
    qInstallMessageHandler(capture);
    // These ticks add up to 99 x 0.016 + 0.03 = 1.614 s, short of the two seconds, so no
    // statistics are due yet.
    for (int i = 0; i < 100; ++i)
        loop.tickAfter(i == 50 ? 0.03 : 0.016);
    // Brings the total to 2.114 s and triggers the one line. This gap counts as 50 ms after the
    // clamp, which gives the worst gap; with the 30 ms one it makes the two gaps over 20 ms.
    loop.tickAfter(0.5);
    // Puts Qt's default handler back before the checks: a failing ASSERT returns at once and would
    // leave `capture` installed for later tests.
    qInstallMessageHandler(nullptr);
    QStringList stats = captured.filter("frames");
    ASSERT_EQ(stats.size(), 1) << captured.join("\n").toStdString();
    EXPECT_TRUE(stats[0].startsWith("profile FakeScene: "));
    EXPECT_TRUE(stats[0].contains(", worst gap 50.0 ms, gaps >20ms: 2, step avg "))
        << stats[0].toStdString();
    // Step times are measured on the real machine and vary, so only their format is checked.
    EXPECT_TRUE(stats[0].contains(QRegularExpression(" ms, worst \\d+\\.\\d\\d ms$")));
}
