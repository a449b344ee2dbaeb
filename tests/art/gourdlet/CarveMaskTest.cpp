/*
 * Checks the carved face as a 512 by 512 grid: how it is sampled in face coordinates, how it is
 * blurred, and how a real model's cut and glow come out. The sampling and blur tests use small
 * hand-made grids whose results can be worked out, and the last test then reads a finished mask
 * through the same sampler.
 */
#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/GourdletModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

TEST(CarveMask, SampleIsBilinearInsideAndZeroOutside)
{
    std::vector<float> g(size_t(CarveMask::N) * CarveMask::N, 0.0f);
    // One lit cell at column 200, row 100 makes each sample below equal to that cell's bilinear
    // weight.
    g[size_t(100) * CarveMask::N + 200] = 1.0f;
    // Cell (col, row) is centred on u = (col + 0.5) / 512 * 3.2 - 1.6.
    const auto u = [](double col) { return float((col + 0.5) / 512 * 3.2 - 1.6); };
    const auto w = [](double row) { return float((row + 0.5) / 512 * 2.2 - 1.1); };
    EXPECT_NEAR(CarveMask::sample(g, u(200), w(100)), 1.0f, 1e-3f);
    EXPECT_NEAR(CarveMask::sample(g, u(200.5), w(100)), 0.5f, 1e-3f);
    // Half a cell off in both directions gives 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(CarveMask::sample(g, u(200.5), w(100.5)), 0.25f, 1e-3f);
    EXPECT_EQ(CarveMask::sample(g, u(202), w(100)), 0.0f);

    std::fill(g.begin(), g.end(), 1.0f);
    // With every cell at 1, a zero can only come from the range test. The lower edges are probed
    // just outside, but 1.6 and 1.1 themselves already count as outside, and so does NaN.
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
    // The block covers columns 40 to 69 and rows 50 to 59. Three passes of radius 9 reach 27 cells
    // further, to columns 13 to 96 and rows 23 to 86, so the border never affects the sum.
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

// The blur as running sums along each row and then each column, written plainly: the fast
// one must round exactly as this does.
std::vector<float> plainBlur(const std::vector<float>& g, int n, int r)
{
    const float inv = 1.0f / float(2 * r + 1);
    // Indices past the border repeat the edge cell, so the window always holds 2 * r + 1 values,
    // 19 for a radius of 9.
    const auto at = [n](int i) { return std::clamp(i, 0, n - 1); };
    std::vector<float> rows(g.size()), out(g.size());
    for (int y = 0; y < n; ++y) {
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += g[size_t(y * n + at(i))];
        for (int x = 0; x < n; ++x) {
            rows[size_t(y * n + x)] = sum * inv;
            // The entering cell is added before the leaving one is subtracted; swapping the two
            // would change the float rounding that the byte comparison depends on.
            sum += g[size_t(y * n + at(x + r + 1))];
            sum -= g[size_t(y * n + at(x - r))];
        }
    }
    for (int x = 0; x < n; ++x) {
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += rows[size_t(at(i) * n + x)];
        for (int y = 0; y < n; ++y) {
            out[size_t(y * n + x)] = sum * inv;
            sum += rows[size_t(at(y + r + 1) * n + x)];
            sum -= rows[size_t(at(y - r) * n + x)];
        }
    }
    return out;
}

TEST(CarveMask, BlurRoundsAsPlainRunningSums)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> value(0, 1);
    // 37 does not divide evenly into blocks of 8 or 16, so leftover columns are covered as well as
    // the even case of 128.
    for (int n : {37, 128}) {
        std::vector<float> g(size_t(n) * n);
        for (float& v : g)
            v = value(gen);
        const std::vector<float> fast = CarveMask::blur(g, n, 9);
        const std::vector<float> plain = plainBlur(g, n, 9);
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), g.size() * sizeof(float)), 0) << n;
    }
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
