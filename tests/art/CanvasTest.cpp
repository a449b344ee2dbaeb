/*
 * Checks Canvas by drawing small shapes through makeImage and reading single pixels back from the
 * result. Coordinates are y-down points, which equal pixels in the tests that use scale 1. Sample
 * points sit a little inside or outside an expected edge, so changing a shape, offset or scale
 * means working out its sample points again. One test calls setDashes on a bare QPen instead of
 * drawing.
 */
#include "art/Canvas.h"
#include "art/Image.h"
#include "art/Paths.h"

#include <gtest/gtest.h>

namespace {

QPainterPath rect(double x, double y, double w, double h)
{
    return polygon({Vec2(x, y), Vec2(x + w, y), Vec2(x + w, y + h), Vec2(x, y + h)});
}

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

// The shadow offset is in y-down points times the shadow's own scale, in device pixels,
// whatever the canvas's transform.
TEST(Canvas, ShadowFallsDownAndRightInDevicePixels)
{
    struct Case {
        double imageScale, shadowScale;
        int dx, dy; // expected device offset
    };
    // The last two cases share an image scale of 2 and differ only in shadow scale: 5 x 2 and 8 x
    // 2 give 10 and 16, while a shadow scale of 1 leaves 5 and 8.
    const Case cases[] = {{1, 1, 5, 8}, {2, 2, 10, 16}, {2, 1, 5, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imageScale << " " << c.shadowScale);
        const QImage image = makeImage(40, 40, c.imageScale, [&](Canvas& canvas) {
            canvas.shadow(5, 8, 0, RGBA(0, 0, 1), c.shadowScale);
            canvas.fill(rect(5, 5, 5, 5), RGBA(1, 0, 0));
        });
        const int s = static_cast<int>(c.imageScale);
        // At scale 1 the square covers 5 to 10 both ways and its shadow x 10 to 15, y 13 to 18.
        // The sample at (13, 16) is therefore shadow only.
        const int x1 = 10 * s; // right and bottom edge of the square in pixels
        // Just beyond the square's bottom-right corner: the shadow.
        const QColor under = image.pixelColor(x1 + c.dx - 2, x1 + c.dy - 2);
        EXPECT_EQ(under, QColor(0, 0, 255));
        // The shape itself is drawn over its shadow.
        EXPECT_EQ(image.pixelColor(5 * s + 1, 5 * s + 1), QColor(255, 0, 0));
        // Nothing up or to the left.
        EXPECT_EQ(alphaAt(image, 5 * s - 2, 5 * s + 1), 0);
        EXPECT_EQ(alphaAt(image, 5 * s + 1, 5 * s - 2), 0);
        // Just past the shadow's right edge, at a height the shadow does cover: (16, 16) at scale
        // 1.
        EXPECT_EQ(alphaAt(image, x1 + c.dx + 1, x1 + c.dy - 2), 0);
    }
}

TEST(Canvas, BlurredShadowSpreadsAndRestoreRemovesIt)
{
    const QImage image = makeImage(60, 60, 1, [](Canvas& c) {
        c.save();
        // The square's shadow is centred on y 20 to 30. Its colour is half opaque, so even full
        // coverage gives only about 128.
        c.shadow(0, 10, 8, RGBA(0, 0, 0, 0.5), 1);
        EXPECT_TRUE(c.hasShadow());
        c.fill(rect(10, 10, 10, 10), RGBA::white);
        c.restore();
        EXPECT_FALSE(c.hasShadow());
        c.fill(rect(40, 10, 10, 10), RGBA::white);
    });
    // Soft edge: partly covered a few pixels outside the shadow rectangle, fading out.
    const int near = alphaAt(image, 15, 31);
    const int far = alphaAt(image, 15, 35);
    EXPECT_GT(near, 0);
    EXPECT_LT(near, 128);
    EXPECT_LT(far, near);
    EXPECT_EQ(alphaAt(image, 15, 50), 0);
    // The second square, drawn after restore, casts nothing.
    EXPECT_EQ(alphaAt(image, 45, 25), 0);
    EXPECT_EQ(alphaAt(image, 45, 15), 255);
}

TEST(Canvas, ShadowHonoursClip)
{
    const QImage image = makeImage(40, 40, 1, [](Canvas& c) {
        // The clip ends at y 20 and the shadow spans y 15 to 25, so it has to be cut partway: row
        // 18 is kept and row 22 is not.
        c.clip(rect(0, 0, 40, 20));
        c.shadow(0, 10, 0, RGBA::black, 1);
        c.fill(rect(5, 5, 10, 10), RGBA::white);
    });
    EXPECT_EQ(alphaAt(image, 10, 18), 255);
    EXPECT_EQ(alphaAt(image, 10, 22), 0);
}

TEST(Canvas, FillIsNonZeroAndClipIntersects)
{
    QPainterPath twice;
    twice.addRect(0, 0, 20, 20);
    twice.addRect(5, 5, 10, 10); // same direction: odd-even would punch a hole
    // The path itself asks for odd-even, so a white pixel at (10, 10), inside both squares, shows
    // that fill applies its own rule.
    ASSERT_EQ(twice.fillRule(), Qt::OddEvenFill);
    const QImage image = makeImage(40, 40, 1, [&](Canvas& c) {
        c.fill(twice, RGBA::white);
        // The right half and the bottom half leave only x and y from 20 to 40. (30, 10) is inside
        // the first clip alone and (10, 30) inside the second alone, so either would turn red if
        // one clip replaced the other.
        c.clip(rect(20, 0, 20, 40));
        c.clip(rect(0, 20, 40, 20));
        c.fill(rect(0, 0, 40, 40), RGBA(1, 0, 0));
    });
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::red));
    EXPECT_EQ(alphaAt(image, 30, 10), 0);
    EXPECT_EQ(alphaAt(image, 10, 30), 0);
}

TEST(Canvas, StrokeUsesButtCapsAndDashesInPoints)
{
    const QImage image = makeImage(40, 20, 1, [](Canvas& c) {
        QPainterPath line;
        line.moveTo(10, 5);
        line.lineTo(30, 5);
        c.stroke(line, RGBA::white, 4);

        // QPen counts dashes in line widths, so at width 2 these must reach it as 2 and 2. Passed
        // on unconverted, they would run 8 points and leave (5, 15) painted.
        const double dash[] = {4, 4};
        c.setDash(dash);
        QPainterPath dashed;
        dashed.moveTo(0, 15);
        dashed.lineTo(40, 15);
        c.stroke(dashed, RGBA::white, 2);
    });
    EXPECT_EQ(alphaAt(image, 11, 5), 255);
    EXPECT_EQ(alphaAt(image, 9, 5), 0); // a square cap would reach x = 8
    EXPECT_EQ(alphaAt(image, 31, 5), 0);
    // Dashes of 4 points on, 4 off, whatever the line width.
    EXPECT_EQ(alphaAt(image, 1, 15), 255);
    EXPECT_EQ(alphaAt(image, 5, 15), 0);
    EXPECT_EQ(alphaAt(image, 9, 15), 255);
    EXPECT_EQ(alphaAt(image, 13, 15), 0);
}

TEST(Canvas, DashPatternHelper)
{
    QPen pen(Qt::black, 2);
    const double even[] = {4, 2};
    // Divided by the pen width of 2, the pattern 4, 2 becomes 2, 1 and the offset 3 becomes 1.5.
    setDashes(pen, even, 3);
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{2, 1}));
    EXPECT_EQ(pen.dashOffset(), 1.5);
    // An odd-length pattern is repeated to make on and off pairs: 3 becomes 3, 3 and then 1.5,
    // 1.5.
    const double odd[] = {3};
    setDashes(pen, odd);
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{1.5, 1.5}));
    // A pattern with no length cannot be dashed. The pen still carries the previous dashes here,
    // so the call has to put it back to solid.
    const double zeros[] = {0, 0};
    setDashes(pen, zeros);
    EXPECT_EQ(pen.style(), Qt::SolidLine);
    setDashes(pen, {});
    EXPECT_EQ(pen.style(), Qt::SolidLine);
}

TEST(Canvas, RadialContinuesLastColourAndLinearExtendsBothEnds)
{
    const Gradient whiteToBlack = gradient({{0, RGBA::white}, {1, RGBA::black}});
    const QImage radial = makeImage(40, 40, 1, [&](Canvas& c) {
        c.clip(rect(0, 0, 40, 30));
        // Radius 10 is stretched by 2 in x, giving a reach of 20 across and 10 down. (35, 20) is
        // then about 0.75 of the way out and (20, 28) about 0.8, so the first is lighter although
        // it is farther away. The corner (1, 1) lies past the last stop and stays black.
        c.radial(whiteToBlack, Vec2(20, 20), 10, 2, 1);
    });
    EXPECT_GT(qRed(radial.pixel(20, 20)), 240);
    EXPECT_EQ(radial.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(alphaAt(radial, 20, 35), 0);                             // clipped
    EXPECT_GT(qRed(radial.pixel(35, 20)), qRed(radial.pixel(20, 28))); // stretched in x

    const QImage linear = makeImage(40, 10, 1, [](Canvas& c) {
        // The ends are at x 10 and 30, so the samples at 2 and 38 lie outside them and take the
        // nearest end's colour.
        c.linear(gradient({{0, RGBA(1, 0, 0)}, {1, RGBA(0, 0, 1)}}), Vec2(10, 0), Vec2(30, 0));
    });
    EXPECT_EQ(linear.pixelColor(2, 5), QColor(Qt::red));
    EXPECT_EQ(linear.pixelColor(38, 5), QColor(Qt::blue));
    EXPECT_GT(qRed(linear.pixel(15, 5)), qRed(linear.pixel(25, 5)));
}

TEST(Canvas, GradientInterpolatesStraightColours)
{
    // Opaque red to transparent blue: halfway is a half-transparent purple, where blending
    // premultiplied colours would give no blue at all.
    const QImage image = makeImage(100, 1, 1, [](Canvas& c) {
        c.linear(gradient({{0, RGBA(1, 0, 0, 1)}, {1, RGBA(0, 0, 1, 0)}}), Vec2(0, 0),
                 Vec2(100, 0));
    });
    const QRgb mid = image.pixel(50, 0); // premultiplied
    // The pixel's centre is at 0.505, so alpha is 0.495 x 255, about 126. Straight blue is about
    // 129 and straight red about 126; multiplied by that alpha they give about 64 and 62.
    EXPECT_NEAR(qAlpha(mid), 126, 4);
    EXPECT_NEAR(qBlue(mid), 63, 4);
    EXPECT_NEAR(qRed(mid), 62, 4);
}

TEST(Canvas, StopsAtOneLocationMakeAHardEdge)
{
    const QImage image = makeImage(100, 1, 1, [](Canvas& c) {
        // Two stops share 0.5, so their order decides which colour lies on which side. The samples
        // at 48 and 51 skip the pixels touching the edge at x 50.
        c.linear(gradient({{0, RGBA(1, 0, 0)},
                           {0.5, RGBA(1, 0, 0)},
                           {0.5, RGBA(0, 0, 1)},
                           {1, RGBA(0, 0, 1)}}),
                 Vec2(0, 0), Vec2(100, 0));
    });
    EXPECT_EQ(image.pixelColor(48, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(51, 0), QColor(Qt::blue));
}

TEST(Canvas, ImagesDrawUprightWithShadow)
{
    // Red on top and green below make a vertical flip visible.
    const QImage tile = makeImage(4, 4, 1, [](Canvas& c) {
        c.fill(rect(0, 0, 4, 2), RGBA(1, 0, 0));
        c.fill(rect(0, 2, 4, 2), RGBA(0, 1, 0));
    });
    const QImage image = makeImage(20, 20, 1, [&](Canvas& c) {
        c.shadow(4, 4, 0, RGBA::black, 1);
        // The tile is enlarged to cover 2 to 10, with red down to y 6. Its shadow covers 6 to 14,
        // so (12, 12) shows shadow alone.
        c.draw(tile, QRectF(2, 2, 8, 8));
    });
    EXPECT_EQ(image.pixelColor(5, 3), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 8), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::black));
}
