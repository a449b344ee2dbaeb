/*
 * Checks the small images drawn around the gourdlet by size and by alpha at chosen pixels, without
 * comparing whole pictures. The twine is measured against the layout computed for the same model
 * and size, which ties its position to the canvas it is laid over; the halo and puff are checked
 * at their centres and edges.
 */
#include "art/gourdlet/GourdletRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Relies on four bytes per pixel with alpha stored last.
int alphaAt(const QImage& image, int x, int y)
{
    return image.constScanLine(y)[4 * x + 3];
}

} // namespace

TEST(GourdletImages, TwineLiesOnTheStemOfTheRenderCanvas)
{
    const GourdletModel m(11, CarveStyle::classic, GourdletSkin::orange);
    const GourdletLayout lay = GourdletRenderer::layout(m, 104);
    for (CordStyle cord : {CordStyle::jute, CordStyle::candy}) {
        const QImage twine = GourdletRenderer::twine(m, 104, cord, 2);
        ASSERT_EQ(twine.size(), QSize(int(std::ceil(2 * lay.w)), int(std::ceil(2 * lay.h))));
        // Grows from empty to the bounds of all pixels more than half opaque, so soft edges do not
        // widen it.
        QRect opaque;
        for (int y = 0; y < twine.height(); ++y)
            for (int x = 0; x < twine.width(); ++x)
                if (alphaAt(twine, x, y) > 128)
                    opaque |= QRect(x, y, 1, 1);
        ASSERT_FALSE(opaque.isEmpty());
        const double R = 0.8 * 52 * m.stemR + 0.5;
        // From about R left of the pivot to the loose end's tip, from just above the first wrap
        // to below the knot; in pixels at scale 2.
        EXPECT_GE(opaque.left(), 2 * (lay.pivot.x - R - 2));
        EXPECT_LE(opaque.right(), 2 * (lay.pivot.x + 0.55 * R + 3.2 + 2));
        EXPECT_GE(opaque.top(), 2 * (lay.pivot.y + 2.2 - 0.7 - 2));
        EXPECT_LE(opaque.bottom(), 2 * (lay.pivot.y + 2.6 + 5.5 + 2));
        EXPECT_GT(opaque.width(), 2 * R);
    }
}

TEST(GourdletImages, HaloAndSmokePuffSizes)
{
    const QImage halo = GourdletRenderer::halo(104, GlowTheme::candle);
    EXPECT_EQ(halo.size(), QSize(437, 437));
    EXPECT_EQ(alphaAt(halo, 0, 0), 0);
    EXPECT_EQ(alphaAt(halo, 436, 436), 0);
    // 218 is the exact middle of 0 to 436, and 0.48 * 255 is about 122.
    EXPECT_NEAR(alphaAt(halo, 218, 218), 0.48 * 255, 3);

    const QImage puff = GourdletRenderer::smokePuff();
    EXPECT_EQ(puff.size(), QSize(24, 24));
    EXPECT_NEAR(alphaAt(puff, 12, 12), 0.5 * 255, 12);
    EXPECT_EQ(alphaAt(puff, 0, 0), 0);
    EXPECT_EQ(alphaAt(puff, 23, 23), 0);
    EXPECT_LE(alphaAt(puff, 0, 12), 5);
    const uchar* centre = puff.constScanLine(12) + 4 * 12;
    // Dividing by alpha undoes the premultiplied colour.
    EXPECT_NEAR(double(centre[0]) / centre[3], 0.8, 0.05) << "light grey";
}
