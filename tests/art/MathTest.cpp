/*
 * Pins the noise, the scalar helpers and the vector type mostly to exact doubles, so a change in
 * the order of arithmetic fails here, while tolerances serve the continuity and rotation checks.
 */
#include "art/Math.h"
#include "art/Vec2.h"

#include <gtest/gtest.h>

#include <numbers>

TEST(Math, NoiseKnownValues)
{
    EXPECT_EQ(noise1(0, 0), 0);
    EXPECT_EQ(noise1(0.5, 0), 0.22233920805676355);
    EXPECT_EQ(noise1(1, 0), 0.4446784161135271);
}

TEST(Math, NoiseIsSmoothAndBoundedAndSeeded)
{
    int differing = 0;
    for (int k = -400; k <= 400; ++k) {
        const double x = k * 0.0625;
        const double v = noise1(x, 5);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
        // Continuous across the lattice points.
        if (k % 16 == 0) {
            EXPECT_NEAR(noise1(x - 1e-9, 5), v, 1e-6);
        }
        if (noise1(x, 5) != noise1(x, 6))
            ++differing;
    }
    // Of the 801 samples, over 700 must change with the seed, which leaves room for chance
    // matches.
    EXPECT_GT(differing, 700);
}

TEST(Math, Scalars)
{
    EXPECT_EQ(clamp(5, 0, 3), 3);
    EXPECT_EQ(clamp(-1.5, -1.0, 1.0), -1.0);
    EXPECT_EQ(clamp(0.25f, 0.0f, 1.0f), 0.25f);
    // The plain formula, not std::lerp's: its rounding is part of every look.
    EXPECT_EQ(lerp(0.1, 0.7, 0.3), 0.1 + (0.7 - 0.1) * 0.3);
    EXPECT_EQ(lerp(2, 4, 1.5), 5);
    EXPECT_EQ(smoothstep(0, 1, -1), 0);
    EXPECT_EQ(smoothstep(0, 1, 2), 1);
    EXPECT_EQ(smoothstep(1, 3, 2), 0.5);
    // Here t = 1 / 4, and t * t * (3 - 2 * t) = 0.0625 * 2.5 = 0.15625.
    EXPECT_EQ(smoothstep(0, 4, 1), 0.15625);
    EXPECT_EQ(smoothstepF(0.0f, 4.0f, 1.0f), 0.15625f);
    EXPECT_EQ(smoothstep(1, 0, 0.25), 0.84375); // reversed edges fall
}

TEST(Vec2, Operations)
{
    EXPECT_EQ(Vec2(3, 4).len(), 5);
    EXPECT_EQ(Vec2(3, 4).normalized(), Vec2(0.6, 0.8));
    EXPECT_EQ(Vec2(0, 0).normalized(), Vec2(0, 1));
    // A length of 1e-10 already counts as zero, so the fallback direction (0, 1) comes back
    // instead of (1, 0).
    EXPECT_EQ(Vec2(1e-10, 0).normalized(), Vec2(0, 1));
    const Vec2 r = Vec2(1, 0).rotated(std::numbers::pi / 2);
    EXPECT_NEAR(r.x, 0, 1e-15);
    EXPECT_NEAR(r.y, 1, 1e-15);
    EXPECT_EQ(Vec2(1, 2) + Vec2(3, 4) * 2.0 - Vec2(1, 1) / 2.0, Vec2(6.5, 9.5));
    EXPECT_EQ(Vec2(QPointF(1.5, -2)).point(), QPointF(1.5, -2));
}
