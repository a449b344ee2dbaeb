/*
 * Fixes the random sequence bit for bit and how many steps each kind of draw consumes, because
 * later values shift whenever an earlier draw takes more or fewer steps. The checks lean on the
 * generator being a plain value: a copy made before a draw replays the same raw output, from which
 * the expected result is computed.
 */
#include "art/RNG.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

TEST(RNG, MatchesKnownSequences)
{
    struct Case {
        std::uint64_t seed;
        std::uint64_t state;
        std::vector<std::uint64_t> first;
    };
    const Case cases[] = {
        {0, 0x9E3779B97F4A7C15ULL, {0x6E789E6AA1B965F4ULL}},
        {11, 0x3838FBF7E8F7FC54ULL, {0x15765348411E3F96ULL, 0xB17EC0D6F1A57C67ULL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        RNG rng(c.seed);
        EXPECT_EQ(rng.state, c.state);
        for (std::uint64_t want : c.first)
            EXPECT_EQ(rng.next(), want);
    }

    RNG rng(11);
    // These are the two outputs listed for seed 11, scaled to the unit range: 0x1576... / 2^64 is
    // about 0.0838.
    EXPECT_EQ(rng.unit(), 0.08383675111792221);
    EXPECT_EQ(rng.unit(), 0.6933403515592057);
}

TEST(RNG, CopiesContinueIndependently)
{
    RNG a(42);
    a.next();
    RNG b = a;
    const std::uint64_t fromA = a.next();
    a.next();
    EXPECT_EQ(b.next(), fromA);
}

// Every draw but gauss takes exactly one step; gauss takes four.
TEST(RNG, StepCounts)
{
    // Counts steps by advancing a second generator with the same seed until its state matches; -1
    // means that no match was found within nine steps.
    const auto steps = [](auto draw) {
        RNG rng(7);
        draw(rng);
        RNG probe(7);
        for (int n = 0; n < 10; ++n) {
            if (probe.state == rng.state)
                return n;
            probe.next();
        }
        return -1;
    };
    EXPECT_EQ(steps([](RNG& r) { r.unit(); }), 1);
    EXPECT_EQ(steps([](RNG& r) { r.d(-3, 5); }), 1);
    EXPECT_EQ(steps([](RNG& r) { r.i(2, 3); }), 1);
    // A range with one value still uses a step, so narrowing a range leaves later draws in place.
    EXPECT_EQ(steps([](RNG& r) { r.i(5, 5); }), 1);
    EXPECT_EQ(steps([](RNG& r) { r.chance(0.5); }), 1);
    EXPECT_EQ(steps([](RNG& r) { r.pick(std::array{1, 2, 3, 4}); }), 1);
    EXPECT_EQ(steps([](RNG& r) { r.pick({'a', 'b'}); }), 1);
    EXPECT_EQ(steps([](RNG& r) { r.gauss(); }), 4);
}

TEST(RNG, DrawsFollowTheirFormulas)
{
    RNG rng(11);
    for (int n = 0; n < 200; ++n) {
        RNG probe = rng;
        const std::uint64_t raw = probe.next();
        const std::int64_t v = rng.i(2, 3);
        EXPECT_EQ(v, 2 + static_cast<std::int64_t>(raw % 2));
    }

    for (int n = 0; n < 50; ++n)
        EXPECT_EQ(rng.i(5, 5), 5);

    // Negative bounds: the unsigned remainder is added with wrap-around.
    for (int n = 0; n < 200; ++n) {
        const std::int64_t v = rng.i(-3, 3);
        EXPECT_GE(v, -3);
        EXPECT_LE(v, 3);
    }

    const std::array<int, 4> table{10, 20, 30, 40};
    for (int n = 0; n < 20; ++n) {
        RNG probe = rng;
        EXPECT_EQ(rng.pick(table), table[probe.next() % 4]);
    }

    RNG g(3);
    RNG u(3);
    const double u1 = u.unit();
    const double u2 = u.unit();
    const double u3 = u.unit();
    const double u4 = u.unit();
    // Adding in another order could round differently, and the comparison is exact. The sum of
    // four units lies in 0 to 4, so the result stays within 2 * 0.866 = 1.732.
    EXPECT_EQ(g.gauss(), ((u1 + u2) + u3 + u4 - 2.0) * 0.866);

    RNG r(5);
    for (int n = 0; n < 1000; ++n) {
        const double x = r.gauss();
        EXPECT_LE(std::abs(x), 1.7321);
        const double d = r.d(-2, 4);
        EXPECT_GE(d, -2);
        EXPECT_LT(d, 4);
    }
    RNG c(9);
    EXPECT_FALSE(c.chance(0));
    EXPECT_TRUE(c.chance(1));
}
