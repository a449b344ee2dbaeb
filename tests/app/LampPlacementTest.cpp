/*
 * Checks how a lamp's look, its offset from the right screen edge and the screen's rectangles
 * become a view size, an anchor in that view and a window frame. The helpers build looks for the
 * different lamp kinds, and placeLamp is compared with numbers worked out by hand. The height of a
 * top panel, which moves a lamp down when it is to hang below the menu bar, is checked on its own
 * at the end.
 */
#include "app/LampPlacement.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

PendantLook gourdlet(double size, double cord)
{
    PendantLook look;
    look.kind = PendantLook::Kind::gourdlet;
    look.cordLen = cord;
    look.gourdlet = PendantLook::Gourdlet{};
    look.gourdlet->size = size;
    return look;
}

PendantLook fixture(PendantLook::Kind kind, double cord, double scale = 1)
{
    PendantLook look;
    look.kind = kind;
    look.cordLen = cord;
    look.bulbScale = scale;
    return look;
}

const QRectF screen(0, 0, 1920, 1080);
// The area starts 27 below the screen's top and still ends at 27 + 1053 = 1080, so only a top
// panel is taken off.
const QRectF withPanel(0, 27, 1920, 1053);

} // namespace

// Width is 2 * (margin + hang + 8) and height margin + hang + 20. For the default Gourdlet 218.4 +
// 179.6 = 398, which gives 812 by 418. Hanging below a 27 high panel adds 27 to the height and to
// topY: 445 and 39. Without the flag, or without a panel, nothing is added.
TEST(LampPlacement, ViewSizeAndCeilingTable)
{
    struct Case {
        PendantLook look;
        bool below;
        QRectF available;
        QSizeF view;
        double topY;
    };
    const Case cases[] = {
        // Default Gourdlet: hang 179.6, margin 218.4.
        {gourdlet(104, 40), false, withPanel, {812, 418}, 12},
        {gourdlet(104, 40), true, withPanel, {812, 445}, 39},
        {gourdlet(104, 40), true, screen, {812, 418}, 12},
        // Bulb: hang cord + 107 k + 20, margin 150 k.
        {fixture(PendantLook::Kind::bulb, 40, 1),
         false,
         screen,
         {2 * (150 + 167 + 8), 150 + 167 + 20},
         12},
        {fixture(PendantLook::Kind::bulb, 40, 1.5),
         false,
         screen,
         {2 * (225 + 220.5 + 8), 225 + 220.5 + 20},
         12},
        // Handle: hang cord + 50, no margin.
        {fixture(PendantLook::Kind::handle, 60), false, screen, {2 * (110 + 8), 110 + 20}, 12},
    };
    for (const Case& c : cases) {
        const LampPlacement p = placeLamp(c.look, 150, c.below, screen, c.available);
        // Sums such as 218.4 + 179.6 are not exact in binary, hence the tolerance.
        EXPECT_NEAR(p.viewSize.width(), c.view.width(), 1e-9) << c.look.kindName();
        EXPECT_NEAR(p.viewSize.height(), c.view.height(), 1e-9) << c.look.kindName();
        EXPECT_EQ(p.topY, c.topY);
        EXPECT_EQ(p.anchorX, p.viewSize.width() / 2);
    }
}

TEST(LampPlacement, WindowHangsTwelvePointsAboveTheScreenAroundTheAnchor)
{
    // A screen that does not start at 0 tells global from screen coordinates. The anchor is at
    // 3200 - 150 = 3050 and the frame's left edge at 3050 - 406 = 2644, so the window origin,
    // relative to the screen, is 724.
    const QRectF second(1920, 0, 1280, 800);
    const LampPlacement p = placeLamp(gourdlet(104, 40), 150, false, second, second);
    EXPECT_DOUBLE_EQ(p.frame.center().x(), 1920 + 1280 - 150);
    EXPECT_DOUBLE_EQ(p.frame.top(), -12);
    EXPECT_EQ(p.frame.size(), p.viewSize);
    EXPECT_DOUBLE_EQ(p.windowOrigin.x, p.frame.left() - 1920);
    EXPECT_DOUBLE_EQ(p.windowOrigin.y, -12);
}

TEST(LampPlacement, OffsetIsKeptOnTheScreen)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double offset;
        double anchor;
    };
    // The anchor is the right edge minus the offset, kept 30 away from either side: 1920 - 150 =
    // 1770, while 0 would give 1920 and is held at 1890. Infinite offsets end at the same limits.
    // NaN, which no comparison could limit, lands where an offset of 150 does.
    const Case cases[] = {
        {150, 1770}, {0, 1890}, {-500, 1890}, {1e9, 30},
        {1890, 30},  {inf, 30}, {-inf, 1890}, {std::nan(""), 1770},
    };
    for (const Case& c : cases) {
        const LampPlacement p = placeLamp(gourdlet(104, 40), c.offset, false, screen, screen);
        EXPECT_DOUBLE_EQ(p.frame.center().x(), c.anchor) << c.offset;
    }
}

TEST(LampPlacement, MenuBarHeightIsTheTopPanel)
{
    EXPECT_EQ(menuBarHeight(screen, withPanel), 27);
    EXPECT_EQ(menuBarHeight(screen, screen), 0);
    // A panel at the bottom only leaves no menu bar.
    EXPECT_EQ(menuBarHeight(screen, QRectF(0, 0, 1920, 1040)), 0);
}
