/*
 * Holds the renderer's own float functions to two standards: closeness to the long double result,
 * and identical bits whether a value is computed alone or in lanes of 8 or 16. The scalar
 * functions are measured first and then serve as the reference for the lane versions. The last
 * test carries this up to whole shapes, comparing body, stem and hash from each instruction set
 * build with the model's scalar methods. Random inputs come from fixed seeds, so a failure repeats
 * on the next run, and special values are planted in the first round.
 */
#include "art/gourdlet/FloatMath.h"
#include "art/gourdlet/GourdletLanes.h"
#include "art/gourdlet/GourdletRenderer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <random>

namespace {

// The error of a float result in units of the float's last place at the exact value.
double ulpError(float got, long double exact)
{
    // The unit is the gap from the rounded magnitude to the next float above it. For an exact 1.5
    // the gap is 2^-23, so a result one float away scores 1. Taking the magnitude first makes
    // negative results measure the same way, and an exact zero still yields the smallest subnormal
    // rather than a zero divisor.
    const float near = float(exact);
    const float up = std::nextafter(std::fabs(near), std::numeric_limits<float>::infinity());
    const long double ulp = (long double)up - (long double)std::fabs(near);
    return double(std::fabs((long double)got - exact) / ulp);
}

// Two measures are kept because they catch different things: the worst error bounds a single bad
// result, while the rounded count notices many results that are slightly off.
struct Accuracy {
    double worst = 0;
    int rounded = 0; // results equal to the exact value rounded to float
    int total = 0;
};

// Sweeps the first argument over the range and holds the second at y, which functions of one
// argument ignore. The exact result must stay finite as a float, or the error unit would be
// infinity minus infinity.
template <class Fn, class Exact>
Accuracy measure(float lo, float hi, Fn ours, Exact exact, float y = 0, int n = 20000)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(lo, hi);
    Accuracy a;
    for (int i = 0; i < n; ++i) {
        const float x = dist(gen);
        const long double e = exact(x, y);
        const float got = ours(x, y);
        a.worst = std::max(a.worst, ulpError(got, e));
        // The comparison adds 1 when the result is the float nearest to the exact value.
        a.rounded += got == float(e);
        ++a.total;
    }
    return a;
}

// Compares the representation instead of the value: 0 and -0 differ here although == calls them
// equal, and a NaN matches a NaN with the same bits although == never does.
bool sameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

TEST(FloatMath, WithinAUnitInTheLastPlaceAndNearlyAlwaysCorrectlyRounded)
{
    using Fn = std::function<float(float, float)>;
    using Exact = std::function<long double(float, float)>;
    // In the atan2 rows the swept value is the first argument, and the y column holds the fixed
    // second one, which is why their lambdas name the parameters the other way round.
    const struct {
        const char* name;
        float lo, hi, y;
        Fn ours;
        Exact exact;
    } cases[] = {
        {"sin small", -4, 4, 0, [](float x, float) { return FloatMath::sin(x); },
         [](float x, float) { return sinl(x); }},
        {"sin of hash arguments", -1e5f, 1e5f, 0, [](float x, float) { return FloatMath::sin(x); },
         [](float x, float) { return sinl(x); }},
        {"cos", -40, 40, 0, [](float x, float) { return FloatMath::cos(x); },
         [](float x, float) { return cosl(x); }},
        {"exp", -100, 85, 0, [](float x, float) { return FloatMath::exp(x); },
         [](float x, float) { return expl(x); }},
        {"pow lobe", 0, 1, 0.47f, [](float x, float y) { return FloatMath::pow(x, y); },
         [](float x, float y) { return powl(x, y); }},
        {"pow shape", 0, 1.3f, 2.28f, [](float x, float y) { return FloatMath::pow(x, y); },
         [](float x, float y) { return powl(x, y); }},
        {"pow highlight", 0.5f, 1, 70, [](float x, float y) { return FloatMath::pow(x, y); },
         [](float x, float y) { return powl(x, y); }},
        {"pow gamma", 0, 1, 0.45454544f, [](float x, float y) { return FloatMath::pow(x, y); },
         [](float x, float y) { return powl(x, y); }},
        {"atan2 over x = 0.4", -3, 3, 0.4f, [](float y, float x) { return FloatMath::atan2(y, x); },
         [](float y, float x) { return atan2l(y, x); }},
        {"atan2 over x = -0.7", -3, 3, -0.7f,
         [](float y, float x) { return FloatMath::atan2(y, x); },
         [](float y, float x) { return atan2l(y, x); }},
    };
    for (const auto& c : cases) {
        const Accuracy a = measure(c.lo, c.hi, c.ours, c.exact, c.y);
        EXPECT_LE(a.worst, 1.0) << c.name;
        // With 20000 samples, total / 1000 allows 20 results that are not the nearest float, so at
        // least 19980 must be.
        EXPECT_GE(a.rounded, a.total - a.total / 1000) << c.name;
    }
}

TEST(FloatMath, EdgeValues)
{
    using FloatMath::atan2;
    const float inf = std::numeric_limits<float>::infinity();
    const float pi = 3.14159265358979f;
    EXPECT_TRUE(sameBits(FloatMath::sin(0.0f), 0.0f));
    EXPECT_TRUE(sameBits(FloatMath::sin(-0.0f), -0.0f));
    EXPECT_EQ(FloatMath::cos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(FloatMath::sin(inf)));
    EXPECT_EQ(FloatMath::exp(0.0f), 1.0f);
    // e^-110 is about 1.7e-48, less than half the smallest subnormal of 1.4e-45, so it rounds to
    // zero. e^-100 is about 3.7e-44 and must survive, while e^89 is about 4.5e38, above the
    // largest float.
    EXPECT_EQ(FloatMath::exp(-110.0f), 0.0f);
    EXPECT_EQ(FloatMath::exp(-1e30f), 0.0f);
    EXPECT_EQ(FloatMath::exp(89.0f), inf);
    EXPECT_GT(FloatMath::exp(-100.0f), 0.0f) << "subnormal results survive";
    EXPECT_EQ(FloatMath::pow(0.0f, 2.3f), 0.0f);
    EXPECT_EQ(FloatMath::pow(1.0f, 70.0f), 1.0f);
    EXPECT_EQ(FloatMath::pow(4.0f, 0.5f), 2.0f);
    EXPECT_EQ(FloatMath::pow(inf, 2.0f), inf);
    EXPECT_EQ(FloatMath::pow(1e-30f, 70.0f), 0.0f);
    EXPECT_TRUE(std::isnan(FloatMath::pow(-1.0f, 0.5f)));
    EXPECT_TRUE(std::isnan(FloatMath::pow(std::nanf(""), 0.5f)));
    EXPECT_TRUE(sameBits(atan2(0.0f, 0.0f), 0.0f));
    EXPECT_TRUE(sameBits(atan2(-0.0f, 0.0f), -0.0f));
    // The sign of a zero selects the result: a second argument of -0 counts as negative and gives
    // pi, and a first argument of -0 turns that into -pi.
    EXPECT_EQ(atan2(0.0f, -0.0f), pi);
    EXPECT_EQ(atan2(-0.0f, -1.0f), -pi);
    EXPECT_EQ(atan2(1.0f, 0.0f), pi / 2);
    EXPECT_EQ(atan2(-2.0f, 0.0f), -pi / 2);
    EXPECT_EQ(atan2(1.0f, 1.0f), pi / 4);
    EXPECT_EQ(atan2(1e-30f, -1.0f), pi) << "just below pi rounds to the float above it";

    // 8388607.5 is the largest float with a fraction, since from 2^23 upwards every float is
    // whole; 1e20 must therefore pass through unchanged. The tiny -1e-30 must still go down to -1,
    // which truncation alone would miss.
    const float floors[][2] = {{-0.5f, -1},
                               {0.5f, 0},
                               {-2.0f, -2},
                               {2.999f, 2},
                               {-1e-30f, -1},
                               {8388607.5f, 8388607},
                               {-8388607.5f, -8388608},
                               {1e20f, 1e20f},
                               {-0.0f, 0}};
    for (const auto& f : floors)
        EXPECT_EQ(FloatMath::floor(f[0]), f[1]) << f[0];
    EXPECT_TRUE(std::isnan(FloatMath::floor(std::nanf(""))));
}

TEST(FloatMath, LanesGiveTheScalarBits)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> wide(-300, 300);
    // The power's base stays non-negative, because a negative base with the exponent 2.28 gives
    // NaN.
    std::uniform_real_distribution<float> unit(0, 1.5f);
    for (int round = 0; round < 2000; ++round) {
        Lanes::F8 x, y, u;
        for (int i = 0; i < 8; ++i) {
            x.set(i, wide(gen));
            y.set(i, wide(gen));
            u.set(i, unit(gen));
        }
        // Lanes of special values too.
        if (round == 0) {
            // Special values share a vector with ordinary ones, so a lane that takes the special
            // path must leave its neighbours alone. Lane 0 becomes atan2(-0, 0), whose result is
            // -0.
            x.set(0, 0.0f);
            y.set(0, -0.0f);
            u.set(1, 0.0f);
            x.set(2, -0.5f);
        }
        // Scaling by 0.3 brings the exponent to about -90 to 90, which reaches subnormal results
        // at one end and overflow at the other.
        const Lanes::F8 s = FloatMath::sin(x), c = FloatMath::cos(x), e = FloatMath::exp(x * 0.3f),
                        p = FloatMath::pow(u, Lanes::F8(2.28f)), a = FloatMath::atan2(y, x),
                        f = FloatMath::floor(x);
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(sameBits(s[i], FloatMath::sin(x[i]))) << x[i];
            ASSERT_TRUE(sameBits(c[i], FloatMath::cos(x[i]))) << x[i];
            ASSERT_TRUE(sameBits(e[i], FloatMath::exp(x[i] * 0.3f))) << x[i];
            ASSERT_TRUE(sameBits(p[i], FloatMath::pow(u[i], 2.28f))) << u[i];
            ASSERT_TRUE(sameBits(a[i], FloatMath::atan2(y[i], x[i]))) << y[i] << " " << x[i];
            ASSERT_TRUE(sameBits(f[i], FloatMath::floor(x[i]))) << x[i];
        }
    }
}

TEST(GourdletLanes, BothBuildsGiveTheScalarFunctions)
{
    // Two models that differ in seed, carve style and skin keep the comparison from resting on one
    // set of shape parameters.
    const GourdletModel models[] = {GourdletModel(11, CarveStyle::classic, GourdletSkin::orange),
                                    GourdletModel(-77, CarveStyle::mixed, GourdletSkin::ghost)};
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> near(-1.3f, 1.3f);
    std::uniform_real_distribution<float> lattice(-300, 300);
    using Body = void (*)(const GourdletModel&, const float*, const float*, const float*, float*);
    using Parts = void (*)(const GourdletModel&, const float*, const float*, const float*,
                           GourdletModel::BodyParts*, float*);
    using Hash = void (*)(const float*, const float*, const float*, float*);
    using Exp = void (*)(const float*, float*);
    using Azimuth = void (*)(const float*, const float*, float*);
    // One table of function pointers per instruction set lets the same loop test each of them.
    // Members ending in 16 are checked over all sixteen points, and those without it over the
    // first eight.
    struct Build {
        Body body;
        Body body16;
        Parts parts16;
        Body stem;
        Body stem16;
        Hash hash;
        Hash hash16;
        Exp exp16;
        Azimuth azimuth16;
    };
    std::vector<Build> builds{
        {GourdletLanes::bodySse2, GourdletLanes::body16Sse2, GourdletLanes::bodyParts16Sse2,
         GourdletLanes::stemSse2, GourdletLanes::stem16Sse2, GourdletLanes::hashSse2,
         GourdletLanes::hash16Sse2, GourdletLanes::exp16Sse2, GourdletLanes::azimuth16Sse2},
        {GourdletLanes::body, GourdletLanes::body16, GourdletLanes::bodyParts16,
         GourdletLanes::stem, GourdletLanes::stem16, GourdletLanes::hash, GourdletLanes::hash16,
         GourdletLanes::exp16, GourdletLanes::azimuth16}};
    // The AVX2 functions join only when the processor supports them, since running those
    // instructions elsewhere would stop the test program.
    if (GourdletLanes::avx2Available())
        builds.push_back(
            {GourdletLanes::bodyAvx2, GourdletLanes::body16Avx2, GourdletLanes::bodyParts16Avx2,
             GourdletLanes::stemAvx2, GourdletLanes::stem16Avx2, GourdletLanes::hashAvx2,
             GourdletLanes::hash16Avx2, GourdletLanes::exp16Avx2, GourdletLanes::azimuth16Avx2});
    // The intermediate values are compared as well as the final distance, so a difference that
    // cancels out in the result still shows.
    const auto sameParts = [](const GourdletModel::BodyParts& a,
                              const GourdletModel::BodyParts& b) {
        return sameBits(a.theta, b.theta) && sameBits(a.A, b.A) && sameBits(a.scale, b.scale) &&
               sameBits(a.lobe, b.lobe) && sameBits(a.r, b.r);
    };
    for (const Build& build : builds) {
        for (const GourdletModel& m : models) {
            for (int round = 0; round < 2000; ++round) {
                float x[16], y[16], z[16], out[16], out16[16], outParts[16];
                GourdletModel::BodyParts parts[16];
                for (int i = 0; i < 16; ++i) {
                    x[i] = near(gen);
                    y[i] = near(gen);
                    z[i] = near(gen);
                }
                // The axis and the seam at the back, where atan2 turns.
                if (round == 0) {
                    // The cases are repeated at indices 9 and 10 so that the upper eight points
                    // meet them too, at other lane positions. With x = -0 and z = -0.5 the angle
                    // is -pi, where +0 would give +pi.
                    x[0] = z[0] = 0;
                    x[1] = -0.0f;
                    z[1] = -0.5f;
                    x[9] = z[9] = 0;
                    x[10] = -0.0f;
                    z[10] = -0.5f;
                }
                build.body(m, x, y, z, out);
                build.body16(m, x, y, z, out16);
                build.parts16(m, x, y, z, parts, outParts);
                for (int i = 0; i < 16; ++i) {
                    const Float3 p(x[i], y[i], z[i]);
                    // An eight-wide call is only answerable for its first eight results, so the
                    // rest of out is not read.
                    if (i < 8) {
                        ASSERT_TRUE(sameBits(out[i], m.body(p)))
                            << x[i] << " " << y[i] << " " << z[i];
                    }
                    ASSERT_TRUE(sameBits(out16[i], m.body(p)))
                        << x[i] << " " << y[i] << " " << z[i];
                    ASSERT_TRUE(sameBits(outParts[i], m.body(p)));
                    ASSERT_TRUE(sameParts(parts[i], m.bodyParts(p)));
                }
                // The stem around its own heights, below, in and above them.
                {
                    float sx[16], sy[16], sz[16], stemOut[16], stemOut16[16];
                    for (int i = 0; i < 16; ++i) {
                        sx[i] = 0.2f * x[i];
                        // With y from -1.3 to 1.3, heights run from 1.1 stem lengths below y0 to
                        // 1.5 above it.
                        sy[i] = m.y0() + (y[i] + 0.2f) * m.stemH;
                        sz[i] = 0.2f * z[i];
                    }
                    build.stem(m, sx, sy, sz, stemOut);
                    build.stem16(m, sx, sy, sz, stemOut16);
                    for (int i = 0; i < 16; ++i) {
                        const float v = m.stem({sx[i], sy[i], sz[i]});
                        if (i < 8) {
                            ASSERT_TRUE(sameBits(stemOut[i], v)) << sy[i];
                        }
                        ASSERT_TRUE(sameBits(stemOut16[i], v)) << sy[i];
                    }
                }
                // The flame's exponent reaches -110, the azimuth every quadrant.
                float power[16], e[16], angle[16];
                for (int i = 0; i < 16; ++i)
                    power[i] = -85.0f * std::fabs(y[i]);
                build.exp16(power, e);
                build.azimuth16(x, z, angle);
                for (int i = 0; i < 16; ++i) {
                    ASSERT_TRUE(sameBits(e[i], FloatMath::exp(power[i]))) << power[i];
                    ASSERT_TRUE(sameBits(angle[i], FloatMath::atan2(x[i], z[i])))
                        << x[i] << " " << z[i];
                }
                // The points are overwritten with whole numbers only now, after the azimuth
                // comparison has read the old x and z.
                for (int i = 0; i < 16; ++i) {
                    x[i] = std::floor(lattice(gen));
                    y[i] = std::floor(lattice(gen));
                    z[i] = std::floor(lattice(gen));
                }
                build.hash(x, y, z, out);
                build.hash16(x, y, z, out16);
                for (int i = 0; i < 16; ++i) {
                    // The hash is compared by bits too, since a difference in the last place would
                    // be enough to make lane and scalar results disagree.
                    const float h = GourdletRenderer::hash3({x[i], y[i], z[i]});
                    if (i < 8) {
                        ASSERT_TRUE(sameBits(out[i], h));
                    }
                    ASSERT_TRUE(sameBits(out16[i], h));
                }
            }
        }
    }
}
