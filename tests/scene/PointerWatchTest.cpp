// The pointer watcher's poll without a display: the switch between the fast and the slow poll,
// starting and stopping with the views, and what serving a pointer position does to sleeping,
// hovered and dragged views.
#include "scene/PointerWatch.h"
#include "FakeScene.h"
#include "scene/OfflineSurroundings.h"
#include "scene/OverlayPanel.h"
#include "scene/SceneView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <memory>
#include <optional>

namespace {

// The lamps of one test share a world: its pointer is what the watcher looks at.
std::shared_ptr<OfflineSurroundings> sharedWorld;

// Idle, with an attention zone and a spot where it wants the pointer.
struct Lamp {
    std::shared_ptr<OfflineSurroundings> world = sharedWorld;
    double& now = world->time;
    std::shared_ptr<FakeScene> scene = std::make_shared<FakeScene>(world);
    OverlayPanel panel{QRectF(300, 0, 200, 150)};
    SceneView* view;

    Lamp()
    {
        now = 50;
        scene->idle = true;
        scene->zone = QRectF(0, 0, 100, 60);
        scene->spot = QRectF(40, 10, 20, 20);
        view = new SceneView(scene, &panel);
        view->setGeometry(0, 0, 200, 150);
        panel.show();
    }
    // Global point of a scene point.
    QPointF at(double x, double y) const { return view->mapToGlobal(QPointF(x, y)); }
    // Lets the view fall asleep with the pointer far away.
    void sleep()
    {
        world->pointerAt = at(180, 140);
        now += 0.016;
        view->tick();
        ASSERT_TRUE(view->isSleeping());
    }
};

class PointerWatchPoll : public testing::Test {
protected:
    void SetUp() override
    {
        sharedWorld = std::make_shared<OfflineSurroundings>();
        PointerWatch::setPrecise(false);
    }
    void TearDown() override { sharedWorld.reset(); }
};

} // namespace

TEST_F(PointerWatchPoll, StillPointerSlowsThePollAfterThirtyTwoLooksAndAMoveSpeedsItUp)
{
    Lamp lamp;
    lamp.world->pointerAt = lamp.at(190, 145);
    PointerWatch::pollNow(); // the first look sees a new position
    ASSERT_EQ(PointerWatch::mode(), PointerWatch::Mode::fastPoll);
    EXPECT_EQ(PointerWatch::pollInterval(), 125);

    for (int look = 1; look < 32; ++look)
        PointerWatch::pollNow();
    EXPECT_EQ(PointerWatch::pollInterval(), 125) << "31 still looks are not yet 4 s";
    PointerWatch::pollNow();
    EXPECT_EQ(PointerWatch::mode(), PointerWatch::Mode::slowPoll);
    EXPECT_EQ(PointerWatch::pollInterval(), 250);

    for (int look = 0; look < 100; ++look)
        PointerWatch::pollNow();
    EXPECT_EQ(PointerWatch::pollInterval(), 250);

    lamp.world->pointerAt += QPointF(0.5, 0);
    PointerWatch::pollNow();
    EXPECT_EQ(PointerWatch::pollInterval(), 125) << "the first move speeds the poll up at once";

    // Stillness is counted afresh after a move.
    for (int look = 1; look < 32; ++look)
        PointerWatch::pollNow();
    EXPECT_EQ(PointerWatch::pollInterval(), 125);
}

TEST_F(PointerWatchPoll, RunsOnlyWhileAViewIsServed)
{
    {
        Lamp one;
        Lamp two;
        EXPECT_NE(PointerWatch::mode(), PointerWatch::Mode::off);
        one.view->stop();
        EXPECT_NE(PointerWatch::mode(), PointerWatch::Mode::off) << "one view is still served";
        two.view->stop();
        EXPECT_EQ(PointerWatch::mode(), PointerWatch::Mode::off);
        EXPECT_EQ(PointerWatch::pollInterval(), 0);

        PointerWatch::setPrecise(true);
        PointerWatch::setPrecise(false);
        EXPECT_EQ(PointerWatch::mode(), PointerWatch::Mode::off) << "nothing to serve";
    }
    Lamp again;
    EXPECT_EQ(PointerWatch::mode(), PointerWatch::Mode::fastPoll);
}

TEST_F(PointerWatchPoll, SleepingViewWakesOnlyInsideItsAttentionZone)
{
    Lamp lamp;
    lamp.sleep();
    const bool ignoring = lamp.view->ignoresMouse();

    lamp.world->pointerAt = lamp.at(150, 100); // outside the zone, on nothing the lamp wants
    PointerWatch::pollNow();
    EXPECT_TRUE(lamp.view->isSleeping());
    EXPECT_EQ(lamp.view->ignoresMouse(), ignoring);

    PointerWatch::serve(lamp.at(90, 50)); // inside the zone
    EXPECT_FALSE(lamp.view->isSleeping());
    EXPECT_TRUE(lamp.view->ignoresMouse()) << "nothing there wants the mouse";
}

TEST_F(PointerWatchPoll, PointerOnTheLampTakesTheClicksAndWakesTheView)
{
    Lamp lamp;
    lamp.scene->idle = false;
    lamp.scene->zone = QRectF(); // a spot the lamp wants wakes it even outside its zone
    lamp.now += 0.016;
    lamp.view->tick();
    ASSERT_TRUE(lamp.view->ignoresMouse());

    PointerWatch::serve(lamp.at(50, 20));
    EXPECT_FALSE(lamp.view->ignoresMouse());
    PointerWatch::serve(lamp.at(50, 40));
    EXPECT_TRUE(lamp.view->ignoresMouse());

    lamp.scene->idle = true;
    lamp.scene->zone = QRectF(0, 0, 100, 60);
    lamp.sleep();
    PointerWatch::serve(lamp.at(50, 20));
    EXPECT_FALSE(lamp.view->isSleeping());
    EXPECT_FALSE(lamp.view->ignoresMouse());
}

TEST_F(PointerWatchPoll, DraggedViewKeepsItsClickThrough)
{
    Lamp lamp;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 20), QPointF(50, 20), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(lamp.view, &press);
    lamp.now += 0.016;
    lamp.view->tick();
    ASSERT_TRUE(lamp.view->isDragging());
    ASSERT_FALSE(lamp.view->ignoresMouse());

    PointerWatch::serve(lamp.at(190, 140)); // the drag has left the lamp's spot
    EXPECT_FALSE(lamp.view->ignoresMouse());
}
