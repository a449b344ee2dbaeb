// Where a lamp takes the pointer, as a point test and as the input region's device pixels: no
// pixel of the region may hold a point the lamp would not take (the press would be lost), and
// the region leaves out no more than the pixels on the rim, at every pixel ratio.
#include "scene/HitArea.h"

#include "dispatch/WorkPool.h"
#include "scene/OfflineSurroundings.h"
#include "scene/Pendant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double ratios[] = {1, 1.25, 1.5, 2, 3};

// The points of device pixel (i, j) that a press may land on, in scene points.
std::vector<Vec2> pointsOf(int i, int j, double ratio)
{
    std::vector<Vec2> points;
    for (double u : {0.0, 0.5, 1 - 1e-9})
        for (double v : {0.0, 0.5, 1 - 1e-9})
            points.emplace_back((i + u) / ratio, (j + v) / ratio);
    return points;
}

// Checks the region against the point test over `window` (scene points): every pixel in it
// takes presses everywhere in it; for a single (convex) shape, every pixel whose corners all
// lie in the shape is in it, so the region loses no more than the pixels the rim cuts.
void checkRegion(const HitArea& area, const QRectF& window, double ratio, bool seamless)
{
    const QRegion region = area.pixels(ratio);
    const QRect pixels((window.topLeft() * ratio).toPoint(), (window.size() * ratio).toSize());
    int inside = 0;
    for (int j = pixels.top(); j <= pixels.bottom(); ++j) {
        for (int i = pixels.left(); i <= pixels.right(); ++i) {
            if (region.contains(QPoint(i, j))) {
                ++inside;
                for (Vec2 p : pointsOf(i, j, ratio))
                    ASSERT_GE(area.grabbed(p), 0)
                        << "pixel " << i << "," << j << " at ratio " << ratio << " loses a press";
                continue;
            }
            if (!seamless)
                continue;
            bool whole = true;
            for (double u : {0.0, 1 - 1e-9})
                for (double v : {0.0, 1 - 1e-9})
                    whole = whole && area.grabbed(Vec2((i + u) / ratio, (j + v) / ratio)) >= 0;
            EXPECT_FALSE(whole) << "pixel " << i << "," << j << " at ratio " << ratio
                                << " lies in the area but lets presses through";
        }
    }
    EXPECT_GT(inside, 0);
}

struct Lamp {
    std::shared_ptr<OfflineSurroundings> world = std::make_shared<OfflineSurroundings>();
    std::unique_ptr<Pendant> pendant;

    explicit Lamp(PendantLook::Kind kind)
    {
        PendantLook look;
        look.kind = kind;
        look.cordLen = 60;
        if (kind == PendantLook::Kind::gourdlet)
            look.gourdlet = PendantLook::Gourdlet();
        world->time = 10;
        pendant = std::make_unique<Pendant>(world, look, QSizeF(300, 300), 150, 12, false, false,
                                            false, 1.0);
        pendant->setAutoHide(false);
        // Swung aside and let go: caught mid-swing, at an angle.
        pendant->mouseDown(pendant->debugGrabPoint());
        for (int f = 0; f < 20; ++f) {
            world->time += 1.0 / 60;
            pendant->mouseDragged(pendant->debugGrabPoint() + Vec2(4, 0));
            pendant->step(1.0 / 60, world->time, Vec2(), Vec2());
        }
        pendant->mouseUp(pendant->debugGrabPoint());
        for (int f = 0; f < 10; ++f) {
            world->time += 1.0 / 60;
            pendant->step(1.0 / 60, world->time, Vec2(-500, -500), Vec2());
        }
    }
    ~Lamp()
    {
        pendant->teardown();
        WorkPool::sprites().waitForIdle();
    }
};

} // namespace

TEST(HitArea, EachShapesRegionHoldsOnlyWholePixelsOfItAndAllButItsRim)
{
    for (double ratio : ratios) {
        HitArea disc;
        disc.add(HitArea::disc(Vec2(40.3, 30.7), 11.2, 1));
        checkRegion(disc, QRectF(0, 0, 80, 60), ratio, true);

        HitArea ellipse;
        ellipse.add(HitArea::ellipse(Vec2(50.5, 40.25), 30, 24.6, 2));
        checkRegion(ellipse, QRectF(0, 0, 100, 80), ratio, true);

        HitArea box(14);
        box.add(HitArea::box(Vec2(10.4, 5), Vec2(28.7, 40.2), 3));
        checkRegion(box, QRectF(0, 0, 40, 50), ratio, true);
        EXPECT_LT(box.grabbed(Vec2(20, 13.9)), 0) << "above the clip line";
        EXPECT_EQ(box.grabbed(Vec2(20, 14)), 3);
    }
}

TEST(HitArea, ALampsRegionTakesOnlyPressesItsHitTestTakes)
{
    for (auto kind :
         {PendantLook::Kind::gourdlet, PendantLook::Kind::bulb, PendantLook::Kind::handle}) {
        Lamp lamp(kind);
        const HitArea area = lamp.pendant->hitArea();
        for (double ratio : ratios) {
            SCOPED_TRACE(lamp.pendant->look.kindName());
            checkRegion(area, QRectF(0, 0, 300, 300), ratio, false);
            // The point test is the lamp's own.
            for (Vec2 p : {lamp.pendant->debugGrabPoint(), Vec2(5, 290), Vec2(150, 11)})
                EXPECT_EQ(area.grabbed(p), lamp.pendant->hit(p));
        }
    }
}

TEST(HitArea, ALampTuckedAwayTakesNothing)
{
    Lamp lamp(PendantLook::Kind::bulb);
    lamp.pendant->tuckAway();
    for (int f = 0; f < 240; ++f) {
        lamp.world->time += 1.0 / 60;
        lamp.pendant->step(1.0 / 60, lamp.world->time, Vec2(-500, -500), Vec2());
    }
    EXPECT_TRUE(lamp.pendant->hitArea().empty());
    EXPECT_TRUE(lamp.pendant->hitArea().pixels(2).isEmpty());
}
