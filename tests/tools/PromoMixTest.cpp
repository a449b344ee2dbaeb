#include "tools/PromoMix.h"

#include "art/RNG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using PromoVideo::Mix;

namespace {

std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t read16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

// The dither's two draws per sample, in the mix's order (left, then right).
std::vector<float> ditherOf(std::size_t frames)
{
    RNG rng(5);
    std::vector<float> d(2 * frames);
    for (float& v : d) {
        const double u1 = rng.unit();
        const double u2 = rng.unit();
        v = float(u1 - u2) * 0x1p-15f;
    }
    return d;
}

} // namespace

TEST(Mix, QuietSumPassesWithGainOne)
{
    Mix mix(0.1);
    RNG rng(12);
    const std::size_t n = 4410;
    for (std::size_t i = 0; i < n; ++i) {
        mix.left[i] = float(rng.d(-0.88, 0.88));
        mix.right[i] = float(rng.d(-0.88, 0.88));
    }
    const std::vector<std::int16_t> out = mix.stereo();
    ASSERT_EQ(out.size(), 2 * n);
    const std::vector<float> d = ditherOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(out[2 * i], std::round((mix.left[i] + d[2 * i]) * 32767.0f)) << i;
        EXPECT_EQ(out[2 * i + 1], std::round((mix.right[i] + d[2 * i + 1]) * 32767.0f)) << i;
    }
}

// A bed at 0.1 in the right channel shows the gain the limiter applies to both.
TEST(Mix, LimiterOnOnePeak)
{
    Mix mix(0.5);
    const std::size_t n = 22050, p = 10000;
    for (std::size_t i = 0; i < n; ++i)
        mix.right[i] = 0.1f;
    mix.left[p] = 1.78f;
    const std::vector<std::int16_t> out = mix.stereo();
    const auto gainAt = [&](std::size_t i) { return out[2 * i + 1] / (0.1 * 32767); };

    EXPECT_NEAR(gainAt(p - 176), 1, 1.0 / 3276);
    EXPECT_LT(gainAt(p - 175), 0.998); // (175 + 0.5) / 176 = 0.99716
    EXPECT_NEAR(gainAt(p), 0.5, 1.0 / 3276);
    EXPECT_NEAR(out[2 * p], 0.89 * 32767, 1);
    // Back towards 1 with the 100 ms release, once the look-ahead window has passed the peak.
    for (std::size_t k : {2205, 4410, 8820}) {
        const double expected = 1 - 0.5 * std::exp(-double(k) / 4410);
        EXPECT_NEAR(gainAt(p + 176 + k), expected, 0.01) << k;
    }
}

// The limiter counts the time before the track as gain 1, so the loud part begins after its
// 4 ms look-ahead, as any real track does.
TEST(Mix, LoudSumStaysUnderTheCeiling)
{
    Mix mix(0.2);
    RNG rng(4);
    for (std::size_t i = 176; i < mix.left.size(); ++i) {
        mix.left[i] = float(rng.d(-3, 3));
        mix.right[i] = float(rng.d(-6, 1));
    }
    const std::vector<std::int16_t> out = mix.stereo();
    ASSERT_EQ(out.size(), 2 * std::size_t(0.2 * 44100));
    for (std::int16_t v : out)
        ASSERT_LE(std::abs(int(v)), std::round(0.89 * 32767 + 1)); // the ceiling plus dither
}

TEST(Mix, EffectsSitInTheMiddleAtTheirTime)
{
    Mix mix(1);
    mix.add(Sounds::Effect::click, -0.1); // a switch during the preroll: not heard
    mix.add(Sounds::Effect::click, 0.5);
    mix.add(Sounds::Effect::blow, 0.99); // runs on into the tail, which is never output
    const std::vector<std::int16_t> click = Sounds::pcm(Sounds::Effect::click);
    const std::vector<std::int16_t> blow = Sounds::pcm(Sounds::Effect::blow);
    for (std::size_t i = 0; i < 22050; ++i)
        ASSERT_EQ(mix.left[i], 0) << i;
    for (std::size_t k = 0; k < click.size(); ++k) {
        ASSERT_EQ(mix.left[22050 + k], float(click[k]) * 0x1p-15f * 0.7f) << k;
        ASSERT_EQ(mix.right[22050 + k], mix.left[22050 + k]);
    }
    const std::size_t b0 = std::size_t(0.99 * 44100);
    ASSERT_EQ(mix.left.size(), 44100u + 4096u);
    EXPECT_EQ(mix.left.back(), float(blow[mix.left.size() - 1 - b0]) * 0x1p-15f * 0.7f);
}

TEST(Mix, WavBytes)
{
    const std::int16_t samples[] = {1, -2, 32767, -32767};
    const std::vector<std::uint8_t> wav = Mix::wav(samples, 44100);
    ASSERT_EQ(wav.size(), 44u + 8u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(read32(wav, 4), 36u + 8u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(read32(wav, 16), 16u);
    EXPECT_EQ(read16(wav, 20), 1u);
    EXPECT_EQ(read16(wav, 22), 2u);
    EXPECT_EQ(read32(wav, 24), 44100u);
    EXPECT_EQ(read32(wav, 28), 176400u);
    EXPECT_EQ(read16(wav, 32), 4u);
    EXPECT_EQ(read16(wav, 34), 16u);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(read32(wav, 40), 8u);
    const std::uint8_t data[] = {0x01, 0x00, 0xFE, 0xFF, 0xFF, 0x7F, 0x01, 0x80};
    EXPECT_EQ(std::memcmp(wav.data() + 44, data, 8), 0);
}

// The whole track from the sounds a scene heard: every click counts for the beats, one
// before the start too, and the same sounds always give the same bytes.
TEST(Mix, ScoresTheSoundtrackFromTheScenesSounds)
{
    using PromoVideo::SoundEvent;
    const SoundEvent events[] = {
        {Sounds::Effect::click, 1.6},
        {Sounds::Effect::click, 6.9},
        {Sounds::Effect::blow, 6.9},
        {Sounds::Effect::click, 9.4},
    };
    const PromoVideo::Soundtrack a = PromoVideo::scoreSoundtrack(events, 15);
    ASSERT_EQ(a.samples.size(), 1323000u);
    EXPECT_EQ(a.clicks, (std::vector<double>{1.6, 6.9, 9.4}));
    EXPECT_EQ(a.beats.t(8), 6.9);
    EXPECT_EQ(Mix::wav(a.samples, Sounds::rate).size(), 2646044u);
    const PromoVideo::Soundtrack b = PromoVideo::scoreSoundtrack(events, 15);
    EXPECT_EQ(a.samples, b.samples);

    const SoundEvent preroll[] = {{Sounds::Effect::click, -0.5}, {Sounds::Effect::click, 6.9}};
    const PromoVideo::Soundtrack c = PromoVideo::scoreSoundtrack(preroll, 1);
    EXPECT_EQ(c.clicks, (std::vector<double>{-0.5, 6.9}));
    EXPECT_EQ(c.beats.t(0), 1.65); // two clicks: the script's times
}
