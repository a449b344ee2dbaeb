// Handling a lamp on the private desktop with xdotool: grabbing and letting go swings it, and
// pulling it down past its cord switches it, reported once at release.
#include "InteractionRig.h"

#include "../../platform/x11/desktop/XcbTestWindow.h"
#include "platform/x11/OverlayShape.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {

class LampInHand : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok());
        XcbWindowSpec spec;
        spec.x = 900;
        spec.width = 500;
        spec.height = 500;
        spec.overrideRedirect = true;
        spec.type = "_NET_WM_WINDOW_TYPE_DESKTOP"; // so it never counts as a system panel
        pad.emplace(x, spec);
        pad->map();
        x.sync();
        pointerTo(QPointF(300, 900));
        lamp.emplace(false);
        lamp->pendant->onToggle = [this](bool on) { toggles.push_back(on); };
        ASSERT_TRUE(waitUntil([&] { return lamp->hanging(); }, 8000));
        // Onto the glass the way a mouse gets there.
        pointerTo(DesktopLamp::global(lamp->pendant->glassCenter()) + QPointF(0, 200));
        pointerBy(0, -200);
        const QPoint glass = (lamp->pendant->glassCenter().point() + QPointF(0, -DesktopLamp::top))
                                 .toPoint();
        ASSERT_TRUE(waitUntil(
            [&] {
                return OverlayShape::inputShape(uint32_t(lamp->window->panel()->winId()))
                    .contains(glass);
            },
            1000))
            << "the lamp's window does not take presses on the glass";
    }
    void TearDown() override { xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}); }

    double bodyX() const
    {
        return lamp->pendant->particles()[size_t(lamp->pendant->physics().bodyI)].p.x;
    }

    XcbTestConnection x;
    std::optional<XcbTestWindow> pad;
    std::optional<DesktopLamp> lamp;
    std::vector<bool> toggles;
};

} // namespace

TEST_F(LampInHand, DraggedSidewaysAndLetGoItSwingsBackAndForth)
{
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return lamp->pendant->physics().dragI >= 0; }, 1000));
    for (int i = 0; i < 8; ++i) {
        pointerBy(5, 0);
        runFor(16); // the pace of a hand
    }
    EXPECT_TRUE(waitUntil([&] { return bodyX() - DesktopLamp::anchorX > 20; }, 1000))
        << "the bulb follows the pointer";
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return lamp->pendant->physics().dragI < 0; }, 1000));

    // Let go to the right of its rest, it swings through the middle to the left.
    double leftMost = 1e9;
    waitUntil(
        [&] {
            leftMost = std::min(leftMost, bodyX() - DesktopLamp::anchorX);
            return leftMost < -3;
        },
        1500);
    EXPECT_LT(leftMost, -3);
    EXPECT_TRUE(toggles.empty()) << "a drag is no click";
    EXPECT_FALSE(lamp->pendant->lit());
}

TEST_F(LampInHand, PulledDownPastItsCordItSwitchesAndReportsOnceAtRelease)
{
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return lamp->pendant->physics().dragI >= 0; }, 1000));
    for (int i = 0; i < 6; ++i) {
        pointerBy(0, 3);
        runFor(30); // the pace of a hand
    }
    EXPECT_TRUE(waitUntil([&] { return lamp->pendant->lit(); }, 500)) << "18 points of pull";
    EXPECT_TRUE(toggles.empty());
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return !toggles.empty(); }, 1000));
    EXPECT_EQ(toggles, std::vector<bool>{true});
    EXPECT_TRUE(lamp->pendant->lit());
}
