// The pointer watcher on the private desktop: a pointer moved by xdotool wakes a sleeping lamp
// view through the X server's raw motion events, or through the poll while every lamp is
// tucked away, which gives way to waiting for the mouse's next move once the pointer is still.
// Presses are the input region's business, not the watcher's.
#include "scene/PointerWatch.h"
#include "../FakeScene.h"
#include "scene/DesktopSurroundings.h"
#include "scene/OverlayPanel.h"
#include "scene/SceneView.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <memory>

namespace {

using TestSupport::runFor;
using TestSupport::waitUntil;

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << "xdotool failed";
}

void pointerTo(int x, int y)
{
    xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
}

// The real desktop, counting the looks at the pointer.
struct CountingDesktop : DesktopSurroundings {
    int looks = 0;
    QPointF pointer() override
    {
        ++looks;
        return DesktopSurroundings::pointer();
    }
};

// Idle everywhere; its attention zone is the top half of the view, and it wants the mouse on
// a small spot inside it.
std::shared_ptr<FakeScene> hookScene(std::shared_ptr<Surroundings> world)
{
    auto scene = std::make_shared<FakeScene>(std::move(world));
    scene->idle = true;
    scene->zone = QRectF(0, 0, 300, 100);
    scene->spot = QRectF(140, 20, 20, 20);
    return scene;
}

// A lamp window at (1000, 0), 300 x 200, whose view has fallen asleep with the pointer at
// (1150, 500).
class PointerWatchDesktop : public testing::Test {
protected:
    void SetUp() override
    {
        pointerTo(1150, 500);
        view = new SceneView(hookScene(desktop), &panel);
        view->setGeometry(0, 0, 300, 200);
        panel.show();
        ASSERT_TRUE(waitUntil([&] { return view->isSleeping(); }));
    }

    std::shared_ptr<CountingDesktop> desktop = std::make_shared<CountingDesktop>();
    OverlayPanel panel{QRectF(1000, 0, 300, 200)};
    SceneView* view = nullptr;
};

} // namespace

TEST_F(PointerWatchDesktop, RawMotionIntoTheAttentionZoneWakesTheView)
{
    PointerWatch::setPrecise(true);
    ASSERT_EQ(PointerWatch::mode(), PointerWatch::Mode::precise);
    const long before = PointerWatch::events();

    // Still outside the zone: the view sleeps on. (An absolute move is a warp, which makes no
    // raw event; a relative one does.)
    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("0"),
             QStringLiteral("-100")});
    // The watcher serves each move as it handles it.
    ASSERT_TRUE(waitUntil([&] { return PointerWatch::events() > before; }));
    EXPECT_TRUE(view->isSleeping());

    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("0"),
             QStringLiteral("-350")});
    EXPECT_TRUE(waitUntil([&] { return !view->isSleeping(); }));
    PointerWatch::setPrecise(false);
}

TEST_F(PointerWatchDesktop, PollFindsThePointerOnTheLampAndWakesIt)
{
    PointerWatch::setPrecise(false);
    ASSERT_EQ(PointerWatch::mode(), PointerWatch::Mode::fastPoll);

    pointerTo(1150, 30); // on the spot the scene wants
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return !view->isSleeping(); }));
    EXPECT_LT(clock.elapsed(), 400) << "one or two looks of the fast poll";
    // The X server decides which presses the lamp gets: nothing is switched by the pointer.
    EXPECT_TRUE(view->shapesInput());
    EXPECT_FALSE(panel.ignoresMouseEvents());
}

TEST_F(PointerWatchDesktop, AStillPointerIsWaitedForInsteadOfLookedAt)
{
    PointerWatch::setPrecise(false);
    ASSERT_EQ(PointerWatch::mode(), PointerWatch::Mode::fastPoll);
    for (int look = 0; look <= 32; ++look)
        PointerWatch::pollNow();
    ASSERT_EQ(PointerWatch::mode(), PointerWatch::Mode::awaitingMotion);
    EXPECT_EQ(PointerWatch::pollInterval(), 0);
    const int looks = desktop->looks;
    runFor(1500);
    EXPECT_EQ(desktop->looks, looks) << "the still pointer was looked at";
    EXPECT_TRUE(view->isSleeping());

    // The mouse moves into the attention zone: its first raw event brings back the fast poll.
    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("0"),
             QStringLiteral("-450")});
    EXPECT_TRUE(waitUntil([&] { return !view->isSleeping(); }, 1000));
    EXPECT_EQ(PointerWatch::mode(), PointerWatch::Mode::fastPoll);
}
