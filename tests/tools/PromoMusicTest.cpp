/*
 * Checks the promo music from its timing up to the rendered track: beats placed by the clicks,
 * note names turned into frequencies, convolution, the reverb impulse and the final stereo render.
 * Beats is the link between picture and sound, since render takes its timing from it. Random input
 * comes from fixed seeds, so a failure repeats on each run.
 */
#include "tools/PromoMusic.h"

#include "art/RNG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using PromoMusic::Beats;

TEST(PromoMusic, BeatsFollowTheThreeClicks)
{
    const double clicks[] = {1.5, 7.0, 9.0};
    const Beats beats(clicks);
    EXPECT_EQ(beats.t(0), 1.5);
    EXPECT_EQ(beats.t(8), 7.0);
    EXPECT_EQ(beats.t(12), 9.0);
    // Beats 0, 8 and 12 are pinned to the clicks and the rest are spaced evenly between them, so
    // beat 4 lies halfway between 1.5 and 7.0.
    EXPECT_DOUBLE_EQ(beats.t(4), 4.25);
    // Before the first click and after the last, the outer segments go on.
    EXPECT_DOUBLE_EQ(beats.t(-2), 1.5 - 2 * 5.5 / 8);
    // The last segment has 0.5 s per beat, so 4.5 beats past the click at 9.0 gives 11.25 s.
    EXPECT_DOUBLE_EQ(beats.t(16.5), 9.0 + 4.5 * 2.0 / 4);
}

TEST(PromoMusic, BeatsWithoutThreeClicksUseTheScriptsTimes)
{
    // Any count other than three falls back to the script's times as a whole; the clicks given are
    // not partly used.
    const std::vector<std::vector<double>> counts = {{}, {2, 3}, {1, 2, 3, 4}};
    for (const auto& clicks : counts) {
        const Beats beats(clicks);
        EXPECT_EQ(beats.t(0), 1.65);
        EXPECT_EQ(beats.t(8), 6.8);
        EXPECT_EQ(beats.t(12), 9.35);
        // The end card's bells: its rows come in at these times.
        EXPECT_DOUBLE_EQ(beats.t(PromoMusic::endCard[0]), 11.58125);
        // A beat after the third click lasts (9.35 - 6.8) / 4 = 0.6375 s, and four of them lead to
        // 11.9 s.
        EXPECT_DOUBLE_EQ(beats.t(PromoMusic::endCard[1]), 11.9);
        EXPECT_DOUBLE_EQ(beats.t(PromoMusic::endCard[2]), 12.21875);
    }
}

TEST(PromoMusic, NoteFrequencies)
{
    struct Case {
        const char* name;
        double hz;
    };
    // Odd names give a pitch instead of an error: a missing or unreadable octave counts as 0, and
    // the unknown letter H sounds as C.
    const Case cases[] = {
        {"A4", 440},       {"C#4", 277.1826}, {"Bb5", 932.3275}, {"A1", 55},
        {"C4", 261.6256},  {"A", 27.5},       {"Ax", 27.5},      {"H4", 261.6256},
        {"Db3", 138.5913}, {"E6", 1318.5102}, {"A-1", 13.75},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PromoMusic::hz(c.name), c.hz, 1e-3) << c.name;
}

TEST(PromoMusic, ConvolutionEqualsTheDirectSum)
{
    RNG rng(3);
    std::vector<float> x(300), h(77);
    for (float& v : x)
        v = float(rng.d(-1, 1));
    for (float& v : h)
        v = float(rng.d(-1, 1));
    // Shorter than the full result, and longer (the rest is zero).
    for (std::size_t n : {std::size_t(250), std::size_t(400)}) {
        // The full result has 300 + 77 - 1 = 376 samples, so 250 cuts it short and 400 leaves 24
        // zeros at the end.
        const std::vector<float> y = PromoMusic::convolve(x, h, n);
        ASSERT_EQ(y.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0;
            for (std::size_t k = 0; k < h.size(); ++k) {
                // The test i >= k must come first, because i - k is unsigned and would wrap
                // around.
                if (i >= k && i - k < x.size())
                    sum += double(x[i - k]) * h[k];
            }
            EXPECT_NEAR(y[i], sum, 2e-5) << i;
        }
    }
}

TEST(PromoMusic, ImpulseHasUnitEnergyAfterItsPreDelay)
{
    const std::vector<float> h = PromoMusic::impulse(44100, 7);
    ASSERT_EQ(h.size(), std::size_t(3.2 * 44100));
    double energy = 0;
    for (float v : h)
        energy += double(v) * v;
    EXPECT_NEAR(energy, 1, 1e-5);
    // The pre-delay is 0.018 * 44100 = 793.8, so the first 793 samples must be exactly zero.
    for (std::size_t i = 0; i < std::size_t(0.018 * 44100); ++i)
        ASSERT_EQ(h[i], 0) << i;
    EXPECT_NE(PromoMusic::impulse(44100, 8), h);
}

TEST(PromoMusic, RendersTheSameMusicTwicePeakingAtHalf)
{
    const Beats beats;
    const PromoMusic::Stereo a = PromoMusic::render(beats, 4, 44100);
    const PromoMusic::Stereo b = PromoMusic::render(beats, 4, 44100);
    ASSERT_EQ(a.l.size(), std::size_t(4 * 44100));
    ASSERT_EQ(a.r.size(), a.l.size());
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.r, b.r);
    float peak = 0;
    // One peak is taken over both channels, so the quieter one may stay below 0.5.
    for (std::size_t i = 0; i < a.l.size(); ++i)
        peak = std::max({peak, std::abs(a.l[i]), std::abs(a.r[i])});
    EXPECT_EQ(peak, 0.5f);
    // The last 1.2 s fade out to silence.
    EXPECT_LT(std::abs(a.l.back()), 1e-6);
    EXPECT_LT(std::abs(a.r.back()), 1e-6);
}

// A first note before the video's start loses its beginning, not the rest of it.
TEST(PromoMusic, ANoteStartingBeforeTheTrackIsCutNotDropped)
{
    const double clicks[] = {0.2, 6.8, 9.35};
    const PromoMusic::Stereo music = PromoMusic::render(Beats(clicks), 2, 44100);
    float early = 0;
    // These 2000 samples end at about 45 ms, well before the first click at 0.2 s, so what is
    // heard here comes from a note begun earlier.
    for (std::size_t i = 0; i < 2000; ++i)
        early = std::max(early, std::abs(music.l[i]));
    EXPECT_GT(early, 0.01f);
}

TEST(PromoMusic, ZeroLengthIsEmpty)
{
    // With no samples there is no peak to scale to and no end to fade, yet the call must still
    // return normally.
    const PromoMusic::Stereo music = PromoMusic::render(Beats(), 0, 44100);
    EXPECT_TRUE(music.l.empty());
    EXPECT_TRUE(music.r.empty());
}
