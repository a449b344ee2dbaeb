#include "art/Paths.h"

#include <gtest/gtest.h>

TEST(Paths, CatmullRomSegments)
{
    EXPECT_TRUE(catmullRom({}).isEmpty());
    EXPECT_TRUE(catmullRom({Vec2(3, 4)}).isEmpty());

    // Two points: one cubic with controls at one and five sixths of the way.
    const QPainterPath two = catmullRom({Vec2(0, 0), Vec2(6, 12)});
    ASSERT_EQ(two.elementCount(), 4);
    EXPECT_TRUE(two.elementAt(0).isMoveTo());
    EXPECT_TRUE(two.elementAt(1).isCurveTo());
    EXPECT_EQ(QPointF(two.elementAt(1)), QPointF(1, 2));
    EXPECT_EQ(QPointF(two.elementAt(2)), QPointF(5, 10));
    EXPECT_EQ(QPointF(two.elementAt(3)), QPointF(6, 12));

    // Interior controls use the neighbours on both sides; the curve passes every point.
    const std::vector<Vec2> pts{Vec2(0, 0), Vec2(6, 0), Vec2(6, 6), Vec2(12, 6)};
    const QPainterPath p = catmullRom(pts);
    ASSERT_EQ(p.elementCount(), 1 + 3 * 3);
    EXPECT_EQ(QPointF(p.elementAt(4)), QPointF(7, 1)); // p1 + (p2 - p0) / 6
    EXPECT_EQ(QPointF(p.elementAt(5)), QPointF(5, 5)); // p2 - (p3 - p1) / 6
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QPointF(p.elementAt(i * 3)), pts[i].point());
    EXPECT_NE(p.currentPosition(), QPointF(0, 0)); // open
}

TEST(Paths, WarpMapsEveryPointAndKeepsStructure)
{
    const QPainterPath square = polygon({Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)});
    const auto shift = [](Vec2 v) { return Vec2(v.x * 2 + 1, v.y - 3); };
    const QPainterPath warped = warp(square, shift);
    ASSERT_EQ(warped.elementCount(), square.elementCount());
    for (int i = 0; i < square.elementCount(); ++i) {
        EXPECT_EQ(warped.elementAt(i).type, square.elementAt(i).type);
        EXPECT_EQ(QPointF(warped.elementAt(i)), shift(Vec2(square.elementAt(i))).point());
    }
    // Still closed: the last point is the first.
    EXPECT_EQ(QPointF(warped.elementAt(warped.elementCount() - 1)), QPointF(warped.elementAt(0)));
    EXPECT_EQ(warped.fillRule(), Qt::WindingFill);

    // Curve controls move too; curves are not subdivided.
    const QPainterPath curve = catmullRom({Vec2(0, 0), Vec2(6, 12), Vec2(9, 0)});
    const QPainterPath bent = warp(curve, [](Vec2 v) { return Vec2(v.y, v.x); });
    ASSERT_EQ(bent.elementCount(), curve.elementCount());
    for (int i = 0; i < curve.elementCount(); ++i)
        EXPECT_EQ(QPointF(bent.elementAt(i)), QPointF(curve.elementAt(i).y, curve.elementAt(i).x));
}

TEST(Paths, PolygonAndEllipse)
{
    const QPainterPath tri = polygon({Vec2(0, 0), Vec2(4, 0), Vec2(0, 4)});
    EXPECT_EQ(tri.fillRule(), Qt::WindingFill);
    EXPECT_EQ(tri.currentPosition(), QPointF(0, 0)); // closed back to the start
    EXPECT_TRUE(polygon({}).isEmpty());

    const QPainterPath e = ellipse(Vec2(10, 20), 4, 2);
    EXPECT_EQ(e.fillRule(), Qt::WindingFill);
    const QRectF box = e.boundingRect();
    EXPECT_NEAR(box.left(), 6, 1e-9);
    EXPECT_NEAR(box.top(), 18, 1e-9);
    EXPECT_NEAR(box.width(), 8, 1e-9);
    EXPECT_NEAR(box.height(), 4, 1e-9);
}
