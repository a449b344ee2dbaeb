#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/GourdletModel.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(CarveMask, SampleIsBilinearInsideAndZeroOutside)
{
    std::vector<float> g(size_t(CarveMask::N) * CarveMask::N, 0.0f);
    g[size_t(100) * CarveMask::N + 200] = 1.0f;
    // Cell (col, row) is centred on u = (col + 0.5) / 512 * 3.2 - 1.6.
    const auto u = [](double col) { return float((col + 0.5) / 512 * 3.2 - 1.6); };
    const auto w = [](double row) { return float((row + 0.5) / 512 * 2.2 - 1.1); };
    EXPECT_NEAR(CarveMask::sample(g, u(200), w(100)), 1.0f, 1e-3f);
    EXPECT_NEAR(CarveMask::sample(g, u(200.5), w(100)), 0.5f, 1e-3f);
    EXPECT_NEAR(CarveMask::sample(g, u(200.5), w(100.5)), 0.25f, 1e-3f);
    EXPECT_EQ(CarveMask::sample(g, u(202), w(100)), 0.0f);

    std::fill(g.begin(), g.end(), 1.0f);
    for (const auto& [uu, ww] :
         {std::pair{-1.61f, 0.0f}, std::pair{1.6f, 0.0f}, std::pair{0.0f, -1.11f},
          std::pair{0.0f, 1.1f}, std::pair{0.0f, std::numeric_limits<float>::quiet_NaN()}})
        EXPECT_EQ(CarveMask::sample(g, uu, ww), 0.0f) << uu << " " << ww;
    EXPECT_EQ(CarveMask::sample(g, 0, 0), 1.0f);
}

TEST(CarveMask, BlurReachesThreeRadiiAndKeepsTheSum)
{
    const int n = 128;
    std::vector<float> g(size_t(n) * n, 0.0f);
    for (int y = 50; y < 60; ++y)
        for (int x = 40; x < 70; ++x)
            g[size_t(y) * n + size_t(x)] = 1.0f;
    const std::vector<float> once = CarveMask::blur(g, n, 9);
    double sum = 0, blurredSum = 0;
    for (size_t i = 0; i < g.size(); ++i) {
        sum += g[i];
        blurredSum += once[i];
    }
    EXPECT_NEAR(blurredSum, sum, 1e-2);
    const std::vector<float> glow = CarveMask::blur(CarveMask::blur(once, n, 9), n, 9);
    // Three radii of 9: cell 69 + 27 is the last one reached along the row (beyond it only
    // the running sums' rounding is left).
    EXPECT_GT(glow[size_t(55) * n + 69 + 27], 1e-5f);
    EXPECT_LT(glow[size_t(55) * n + 69 + 28], 1e-6f);
    EXPECT_GT(glow[size_t(50 - 27) * n + 55], 1e-5f);
    EXPECT_LT(glow[size_t(50 - 28) * n + 55], 1e-6f);
}

TEST(CarveMask, CutsTheFaceAndGlowsAroundIt)
{
    const GourdletModel m(11, CarveStyle::classic, GourdletSkin::orange);
    const CarveMask mask(m.face);
    ASSERT_EQ(mask.cut.size(), size_t(512 * 512));
    ASSERT_EQ(mask.glow.size(), size_t(512 * 512));
    const float eyeU = float(0.36 * m.face.eyeSpacing);
    // Triangle eyes: their centroid lies a little below the eye centre.
    EXPECT_GT(CarveMask::sample(mask.cut, -eyeU, -0.15f), 0.99f);
    EXPECT_GT(CarveMask::sample(mask.cut, eyeU, -0.15f), 0.99f);
    EXPECT_EQ(CarveMask::sample(mask.cut, 0, -0.8f), 0.0f);
    EXPECT_EQ(CarveMask::sample(mask.cut, 1.2f, 0), 0.0f);
    // The glow spreads beyond the cut and fades.
    const float beside = CarveMask::sample(mask.glow, -eyeU - 0.25f, -0.15f);
    EXPECT_GT(beside, 0.0f);
    EXPECT_LT(beside, CarveMask::sample(mask.glow, -eyeU, -0.15f));
    for (float v : mask.cut)
        ASSERT_TRUE(v >= 0 && v <= 1);
}
