/*
 * Pins the default settings and the texts derived from them, structure() for each lamp and
 * layoutKey() for the whole. A structure joins selected fields with '|', so comparing two of them
 * tells whether one of those fields changed. The light state, the action, the glow and the flicker
 * stay out of it, while equality between settings still notices them. The exact wording is
 * checked, number format included, and so is which fields take part.
 */
#include "model/AppSettings.h"

#include "Printing.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

TEST(SettingsRecords, Defaults)
{
    const AppSettings s;
    EXPECT_TRUE(s.gourdlet.enabled);
    EXPECT_TRUE(s.gourdlet.lit);
    EXPECT_EQ(s.gourdlet.flicker, 0.6);
    EXPECT_EQ(s.gourdlet.glow, 0.85);
    // The right side names only the kind, so the comparison also demands empty texts and a false
    // quitOnOff.
    EXPECT_EQ(s.gourdlet.action, LampAction{.kind = ActionKind::darkMode});
    EXPECT_EQ(s.bulb.action, LampAction{.kind = ActionKind::lightMode});
    EXPECT_EQ(s.handle.action, LampAction{.kind = ActionKind::keepAwake});
    EXPECT_FALSE(s.bulb.lit);
    EXPECT_FALSE(s.handle.lit);
    EXPECT_TRUE(s.autoHide);
    EXPECT_EQ(s.hideDelay, 5.0);
    EXPECT_FALSE(s.belowMenuBar);
    EXPECT_TRUE(s.sound);
    EXPECT_EQ(s.volume, 0.6);
    EXPECT_EQ(s.language, AppLanguage::system);
    EXPECT_FALSE(s.onboarded);

    const LampAction none;
    EXPECT_EQ(none.kind, ActionKind::none);
    EXPECT_TRUE(none.a.isEmpty() && none.b.isEmpty() && none.shortcutOn.isEmpty() &&
                none.shortcutOff.isEmpty());
    EXPECT_FALSE(none.quitOnOff);
}

TEST(SettingsRecords, StructureOfTheDefaults)
{
    const AppSettings s;
    // Real numbers carry a fraction even when whole, choices appear under their stored names, and
    // the integer seed comes last without a fraction.
    EXPECT_EQ(s.gourdlet.structure(), "true|150.0|104.0|40.0|jute|orange|classic|candle|11");
    EXPECT_EQ(s.bulb.structure(), "false|260.0|1.0|34.0|black|black");
    EXPECT_EQ(s.handle.structure(), "false|330.0|60.0|ring|nickel|white");
    EXPECT_EQ(s.layoutKey(), "false");
    EXPECT_EQ(AppSettings{.belowMenuBar = true}.layoutKey(), "true");
}

// Numbers use the fewest digits that read back as the same double. Whole values are spelled out
// without an exponent, as in 1e5 giving 100000.0, while 2.5e-7 keeps one. For 123456789012345678
// the shortest digits are 12345678901234568, and a zero fills the last place.
TEST(SettingsRecords, StructureNumbersAreShortestExact)
{
    struct Case {
        double offset;
        const char* text;
    };
    const Case cases[] = {
        {0.6, "0.6"},
        {150, "150.0"},
        {-3, "-3.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2.5e-7, "2.5e-07"},
        {99999, "99999.0"},
        {1e5, "100000.0"},
        {-2e6, "-2000000.0"},
        {123456789012345678.0, "123456789012345680.0"},
    };
    for (const Case& c : cases) {
        // Only the offset is set, so everything around %1 is the default text.
        const BulbConfig bulb{.offset = c.offset};
        EXPECT_EQ(bulb.structure(), QString("false|%1|1.0|34.0|black|black").arg(c.text));
    }
    // Whole at any size: plain digits that read back as the same value.
    const QString huge = BulbConfig{.offset = 1e300}.structure().section('|', 1, 1);
    // Only the first digits and the ending are fixed, leaving open how the far digits of 1e300 are
    // filled.
    EXPECT_TRUE(huge.startsWith("1000000000") && huge.endsWith(".0")) << huge.toStdString();
    // Drops the ".0" and reads the digits back.
    EXPECT_EQ(huge.chopped(2).toDouble(), 1e300);

    const GourdletConfig big{.seed = std::numeric_limits<std::int64_t>::min()};
    // The smallest seed must be printed as an integer, without passing through a double.
    EXPECT_TRUE(big.structure().endsWith("|-9223372036854775808"));
}

TEST(SettingsRecords, OnlyStructuralFieldsChangeTheStructure)
{
    // The flags say which lamps' structures the change may alter; false is a demand that the text
    // stays the same.
    struct Case {
        const char* what;
        std::function<void(AppSettings&)> change;
        bool gourdletChanges, bulbChanges, handleChanges;
    };
    const Case cases[] = {
        {"glow", [](AppSettings& s) { s.gourdlet.glow = 0.5; }, false, false, false},
        {"flicker", [](AppSettings& s) { s.gourdlet.flicker = 0; }, false, false, false},
        {"gourdlet lit", [](AppSettings& s) { s.gourdlet.lit = false; }, false, false, false},
        {"gourdlet action", [](AppSettings& s) { s.gourdlet.action.kind = ActionKind::mute; },
         false, false, false},
        {"bulb lit", [](AppSettings& s) { s.bulb.lit = true; }, false, false, false},
        {"bulb action", [](AppSettings& s) { s.bulb.action.a = "x"; }, false, false, false},
        {"handle action", [](AppSettings& s) { s.handle.action.quitOnOff = true; }, false, false,
         false},
        {"seed", [](AppSettings& s) { s.gourdlet.seed = 12; }, true, false, false},
        {"theme", [](AppSettings& s) { s.gourdlet.theme = GlowTheme::blood; }, true, false, false},
        {"size", [](AppSettings& s) { s.gourdlet.size = 120; }, true, false, false},
        {"bulb scale", [](AppSettings& s) { s.bulb.scale = 1.2; }, false, true, false},
        {"bulb finish", [](AppSettings& s) { s.bulb.finish = Finish::brass; }, false, true, false},
        {"handle shape", [](AppSettings& s) { s.handle.shape = HandleShape::acorn; }, false, false,
         true},
        {"handle cord style", [](AppSettings& s) { s.handle.cordStyle = CordStyle::candy; }, false,
         false, true},
    };
    const AppSettings before;
    for (const Case& c : cases) {
        AppSettings after;
        c.change(after);
        // Guards the table itself: a row that happened to set a default value would otherwise
        // prove nothing about its structure.
        EXPECT_NE(after, before) << c.what;
        // Comparing the outcome with the flag catches both mistakes, a structural field left out
        // and a harmless field let in.
        EXPECT_EQ(after.gourdlet.structure() != before.gourdlet.structure(), c.gourdletChanges)
            << c.what;
        EXPECT_EQ(after.bulb.structure() != before.bulb.structure(), c.bulbChanges) << c.what;
        EXPECT_EQ(after.handle.structure() != before.handle.structure(), c.handleChanges) << c.what;
    }
}

TEST(SettingsRecords, EqualityReachesNestedTexts)
{
    AppSettings a, b;
    EXPECT_EQ(a, b);
    b.gourdlet.action.shortcutOff = "Lights off";
    EXPECT_NE(a, b);
    // Removes the first difference, so the next one rests on the handle's text alone.
    b = a;
    b.handle.action.b = "echo";
    EXPECT_NE(a, b);
}
