/*
 * Pins down the number, time and text handling behind a promo video: how long it runs, which frame
 * stands for a moment, which stills are wanted, and what the files are called. Each test calls
 * plain functions and compares the results with fixed values; no video is drawn. The last test
 * covers the decimal printing, whose zero padding is the same as seen in the still names.
 */
#include "tools/PromoVideo.h"

#include "tools/Decimal.h"
#include "tools/PromoDesktop.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PromoVideo;

TEST(PromoVideo, SecondsFromTheVariable)
{
    struct Case {
        const char* value;
        double seconds;
        bool complains;
    };
    // Null stands for an unset variable and gives 15 without a word. A bad value also gives 15,
    // but with a complaint. 600 is the largest length taken, so 600.5 is refused, not clamped.
    const Case cases[] = {
        {nullptr, 15, false}, {"2", 2, false},     {"7.25", 7.25, false}, {" 4 ", 4, false},
        {"+3", 3, false},     {"1e2", 100, false}, {"600", 600, false},   {"abc", 15, true},
        {"", 15, true},       {"0", 15, true},     {"-3", 15, true},      {"600.5", 15, true},
        {"inf", 15, true},    {"nan", 15, true},   {"1,5", 15, true},     {"2s", 15, true},
        {"1e999", 15, true},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(durationFrom(c.value), c.seconds) << (c.value ? c.value : "(unset)");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!said.empty(), c.complains) << said;
        if (c.complains) {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}

TEST(PromoVideo, FramesOfAVideo)
{
    EXPECT_EQ(frameCount(15), 900);
    EXPECT_EQ(frameCount(2), 120);
    // Part of a frame is dropped: 2.999 s at 60 frames a second is 179.94, so 179.
    EXPECT_EQ(frameCount(2.999), 179);
    EXPECT_EQ(frameCount(0.01), 0);
    int posters = 0;
    for (int n = 0; n < 900; ++n) {
        // A time must match one frame only, or the poster would be written twice or not at all.
        // Frame 174 starts at 174 / 60 = 2.9 s.
        if (frameShows(n, posterTime)) {
            EXPECT_EQ(n, 174);
            ++posters;
        }
    }
    EXPECT_EQ(posters, 1);
    // Exactly half-way between frames 0 and 1: neither.
    EXPECT_FALSE(frameShows(0, 1.0 / 120));
    EXPECT_FALSE(frameShows(1, 1.0 / 120));
    EXPECT_TRUE(frameShows(60, 1));
    EXPECT_FALSE(frameShows(0, -1));
}

TEST(PromoVideo, StillTimesAndNames)
{
    EXPECT_EQ(stillTimes(nullptr), std::vector<double>{});
    EXPECT_EQ(stillTimes("abc,,x"), std::vector<double>{});
    // Pieces that are no number are skipped and the rest comes back sorted.
    EXPECT_EQ(stillTimes("2.9,abc,,1"), (std::vector<double>{1, 2.9}));
    EXPECT_EQ(stillTimes("3, -1"), (std::vector<double>{-1, 3}));
    EXPECT_EQ(stillTimes("99"), std::vector<double>{99});

    const Format& wide = formats()[0];
    const Format& tall = formats()[1];
    EXPECT_EQ(stillName(Lang::en, wide, 2.9), "still-en-16x9-02.90.png");
    EXPECT_EQ(stillName(Lang::zh, tall, 1), "still-zh-3x4-01.00.png");
    // The width of five is a minimum: 123.46 takes six characters and is not cut.
    EXPECT_EQ(stillName(Lang::en, wide, 123.456), "still-en-16x9-123.46.png");
    EXPECT_EQ(stillName(Lang::en, wide, 0.004), "still-en-16x9-00.00.png");
    EXPECT_EQ(videoName(Lang::zh, wide), "glowhook-zh-16x9.mp4");
    EXPECT_EQ(posterName(Lang::en, tall), "glowhook-en-3x4-poster.png");
}

TEST(PromoVideo, Formats)
{
    const Format& wide = formats()[0];
    const Format& tall = formats()[1];
    EXPECT_STREQ(wide.name, "16x9");
    EXPECT_EQ(wide.size * scale, QSizeF(1920, 1080));
    EXPECT_EQ(wide.origin, Vec2(1600, 0));
    EXPECT_STREQ(tall.name, "3x4");
    EXPECT_EQ(tall.size * scale, QSizeF(1080, 1440));
    // The tall view ends 62 points left of the clock's slot.
    EXPECT_EQ(tall.origin.x + tall.size.width(), statusRight - clockSlot() - 62);
    EXPECT_EQ(clockSlot(), std::ceil(clockSlot()));
    EXPECT_GT(clockSlot(), 100);
}

TEST(Decimal, PrintsLikePrintf)
{
    EXPECT_EQ(Decimal::fixed(2.9, 2, 5), "02.90");
    EXPECT_EQ(Decimal::fixed(-1, 2, 5), "-1.00");
    // The sign counts towards the width and the zeros go after it.
    EXPECT_EQ(Decimal::fixed(-0.5, 2, 6), "-00.50");
    EXPECT_EQ(Decimal::fixed(1.6500, 3), "1.650");
    EXPECT_EQ(Decimal::fixed(14.5, 0), "14"); // to even, as printf
    EXPECT_EQ(Decimal::shortest(3.5), "3.5");
    EXPECT_EQ(Decimal::shortest(0.1), "0.1");
}
