/*
 * Exercises the colour type through its named constants, its conversion from hue, saturation and
 * brightness, and its alpha and mix operations. Values that should be held or copied untouched are
 * compared exactly, while results of arithmetic go through expectNear, which allows 1e-12 per
 * channel.
 */
#include "model/RGBA.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectNear(const RGBA& got, const RGBA& want)
{
    EXPECT_NEAR(got.r, want.r, 1e-12);
    EXPECT_NEAR(got.g, want.g, 1e-12);
    EXPECT_NEAR(got.b, want.b, 1e-12);
    EXPECT_NEAR(got.a, want.a, 1e-12);
}

} // namespace

TEST(RGBA, NamedColoursAndDefaultAlpha)
{
    EXPECT_EQ(RGBA::clear, RGBA(0, 0, 0, 0));
    EXPECT_EQ(RGBA::white, RGBA(1, 1, 1, 1));
    EXPECT_EQ(RGBA::black, RGBA(0, 0, 0, 1));
    EXPECT_EQ(RGBA(0.2, 0.3, 0.4).a, 1.0);
    EXPECT_EQ(RGBA(), RGBA::clear);
}

TEST(RGBA, HsbPrimariesAndWrapping)
{
    struct Case {
        double h, s, b, a;
        RGBA want;
    };
    // Hue is a fraction of a full turn. 1/12 lies halfway between red at 0 and yellow at 1/6, so
    // green comes out as 0.5.
    const Case cases[] = {
        {0.0, 1, 1, 1, RGBA(1, 0, 0)},
        {1.0 / 3.0, 1, 1, 1, RGBA(0, 1, 0)},
        {2.0 / 3.0, 1, 1, 1, RGBA(0, 0, 1)},
        {1.0 / 12.0, 1, 1, 1, RGBA(1, 0.5, 0)},
        {0.75, 1, 1, 1, RGBA(0.5, 0, 1)},
        {-0.25, 1, 1, 1, RGBA(0.5, 0, 1)}, // negative hue counts back from 1
        {1.0, 1, 1, 1, RGBA(1, 0, 0)},     // whole turns are hue 0
        {2.0, 1, 1, 1, RGBA(1, 0, 0)},
        {-1.0, 1, 1, 1, RGBA(1, 0, 0)},
        {0.75, 1.4, 1, 1, RGBA(0.5, 0, 1)}, // saturation above 1 is 1
        {0.5, -2, 0.6, 1, RGBA(0.6, 0.6, 0.6)},
        {0.5, 1, 1.5, 1, RGBA(0, 1, 1)}, // brightness above 1 is 1
        {0.5, 1, 0.5, 0.25, RGBA(0, 0.5, 0.5, 0.25)},
        {0.3, 0, 0, 3, RGBA(0, 0, 0, 3)}, // alpha passes unchanged
        {std::nextafter(1.0, 0.0), 1, 1, 1, RGBA(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "h=" << c.h << " s=" << c.s << " b=" << c.b);
        expectNear(RGBA::hsb(c.h, c.s, c.b, c.a), c.want);
    }
}

TEST(RGBA, AlphaAndMix)
{
    const RGBA c(0.2, 0.4, 0.6, 0.8);
    EXPECT_EQ(c.alpha(0.1), RGBA(0.2, 0.4, 0.6, 0.1));
    // At t = 0 the colour must come back bit for bit; at t = 1 rounding is tolerated.
    EXPECT_EQ(c.mix(RGBA::white, 0), c);
    expectNear(c.mix(RGBA::white, 1), RGBA::white);
    // Alpha is mixed like the other channels: red goes 0.2 + (1 - 0.2) * 0.5 = 0.6 and alpha 0.8 +
    // (0 - 0.8) * 0.5 = 0.4.
    expectNear(c.mix(RGBA(1, 0, 0, 0), 0.5), RGBA(0.6, 0.2, 0.3, 0.4));
    // Not clamped: t outside 0...1 extrapolates.
    expectNear(RGBA(0.5, 0.5, 0.5, 0.5).mix(RGBA(1, 1, 1, 1), 2), RGBA(1.5, 1.5, 1.5, 1.5));
}
