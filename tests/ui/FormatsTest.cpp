// The texts beside the sliders: whole numbers, halves away from zero, seconds cut.
#include "ui/Formats.h"

#include "UiFixture.h"

#include <limits>

// Feeds numbers to the three formatters and compares the exact strings that come back. Ordinary
// values sit in tables whose input is printed when a row fails, while the language and extreme
// values have tests of their own.
TEST(Formats, PointsAndPercentRoundHalvesAwayFromZero)
{
    const std::pair<double, const char*> points[] = {
        {104, "104 pt"},   {12.5, "13 pt"}, {139.4, "139 pt"}, {70, "70 pt"},
        {169.5, "170 pt"}, {-0.4, "0 pt"},  {-2.5, "-3 pt"},
    };
    for (const auto& [x, text] : points)
        EXPECT_EQ(pt(x), text) << x;
    // 0.005 is half a percent and goes up to 1%, while the last row's stray digit must not show.
    const std::pair<double, const char*> percents[] = {
        {0.6, "60%"},
        {0.85, "85%"},
        {1.0, "100%"},
        {0.005, "1%"},
        {0, "0%"},
        {1.6, "160%"},
        {0.8500000000000001, "85%"},
    };
    for (const auto& [x, text] : percents)
        EXPECT_EQ(pct(x), text) << x;
}

TEST(Formats, SecondsAreCutInTheInterfaceLanguage)
{
    L10n::setOverride(AppLanguage::en);
    EXPECT_EQ(seconds(12.9), "12 s");
    EXPECT_EQ(seconds(5), "5 s");
    L10n::setOverride(AppLanguage::zh);
    EXPECT_EQ(seconds(12.9), "12 秒");
    // The override outlives this test and no fixture resets it here.
    L10n::setOverride(AppLanguage::system);
}

TEST(Formats, AValueAHandEditMadeStaysText)
{
    EXPECT_EQ(pt(std::numeric_limits<double>::infinity()), "inf pt");
    EXPECT_EQ(pct(std::numeric_limits<double>::quiet_NaN()), "nan%");
    EXPECT_EQ(pt(1e9), "1000000000 pt");
}
