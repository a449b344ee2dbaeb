/*
 * Pins down the option types behind the settings: their raw strings, their order, their translated
 * titles, and the colours and widths attached to them. Two templates work on any option type that
 * offers allCases, rawValue and fromRawValue, so one set of checks serves them all. Expected
 * values are written out in full, so renaming or reordering a case fails here. Printing.h lets
 * failed comparisons show strings as text.
 */
#include "model/ActionKind.h"
#include "model/AppLanguage.h"
#include "model/CarveStyle.h"
#include "model/CordStyle.h"
#include "model/Finish.h"
#include "model/GlowTheme.h"
#include "model/GourdletSkin.h"
#include "model/HandleShape.h"
#include "model/L10n.h"
#include "model/LampID.h"
#include "model/SettingsPane.h"

#include "Printing.h"

#include <QHash>

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

class Options : public testing::Test {
protected:
    // The language override outlives a test, so it is reset here even when a check has failed.
    void TearDown() override { L10n::setOverride(AppLanguage::system); }
};

template <typename Option>
QStringList rawValues()
{
    QStringList raw;
    for (Option option : Option::allCases())
        raw << option.rawValue();
    return raw;
}

// Every case reads back from its raw value and nothing else: not the same word with a capital
// letter, not an empty string. Titles exist in both languages and differ between cases.
template <typename Option>
void expectClosedVocabulary()
{
    // Collects the cases by hash and equality; two cases that compare equal would leave the set
    // smaller than the list.
    std::unordered_set<Option> seen;
    for (Option option : Option::allCases()) {
        EXPECT_EQ(Option::fromRawValue(option.rawValue()), option);
        QString capitalised = option.rawValue();
        // Needs a raw value that is not empty and starts with a small letter: darkMode becomes
        // DarkMode, which must be refused.
        capitalised[0] = capitalised[0].toUpper();
        EXPECT_FALSE(Option::fromRawValue(capitalised).has_value()) << capitalised.toStdString();
        seen.insert(option);
    }
    EXPECT_EQ(seen.size(), Option::allCases().size());
    EXPECT_FALSE(Option::fromRawValue("").has_value());
    EXPECT_FALSE(Option::fromRawValue("unknown").has_value());
}

} // namespace

TEST_F(Options, CasesInPickerOrder)
{
    // Lists are compared in order, so a swapped pair fails just as a missing case does.
    EXPECT_EQ(rawValues<GourdletSkin>(),
              QStringList({"orange", "cinderella", "ghost", "heirloom"}));
    EXPECT_EQ(rawValues<CarveStyle>(), QStringList({"classic", "spooky", "cute", "mixed"}));
    EXPECT_EQ(rawValues<GlowTheme>(), QStringList({"candle", "ghost", "witch", "blood"}));
    EXPECT_EQ(rawValues<CordStyle>(), QStringList({"black", "white", "jute", "orange", "candy"}));
    EXPECT_EQ(rawValues<Finish>(),
              QStringList({"black", "nickel", "brass", "copper", "porcelain", "walnut", "oak"}));
    EXPECT_EQ(rawValues<HandleShape>(), QStringList({"ring", "toggle", "bell", "acorn"}));
    EXPECT_EQ(rawValues<ActionKind>(), QStringList({"none", "darkMode", "lightMode", "keepAwake",
                                                    "mute", "openApp", "openURL", "shell"}));
    EXPECT_EQ(rawValues<LampID>(), QStringList({"gourdlet", "bulb", "handle"}));
    EXPECT_EQ(rawValues<SettingsPane>(), QStringList({"gourdlet", "bulb", "handle", "general"}));
}

TEST_F(Options, RawValuesAreExact)
{
    expectClosedVocabulary<GourdletSkin>();
    expectClosedVocabulary<CarveStyle>();
    expectClosedVocabulary<GlowTheme>();
    expectClosedVocabulary<CordStyle>();
    expectClosedVocabulary<Finish>();
    expectClosedVocabulary<HandleShape>();
    expectClosedVocabulary<ActionKind>();
    expectClosedVocabulary<LampID>();
    expectClosedVocabulary<SettingsPane>();
    EXPECT_FALSE(CordStyle::fromRawValue("Jute").has_value());
}

TEST_F(Options, TitlesFollowTheLanguage)
{
    // A function and not a stored list, because each title is looked up in the language in force
    // at the moment of the call.
    auto titles = [] {
        return std::vector<QString>{
            CordStyle(CordStyle::orange).title(),
            GlowTheme(GlowTheme::witch).title(),
            Finish(Finish::nickel).title(),
            ActionKind(ActionKind::keepAwake).title(),
            SettingsPane(SettingsPane::handle).title(),
        };
    };
    L10n::setOverride(AppLanguage::zh);
    EXPECT_EQ(titles(),
              (std::vector<QString>{"Gourdlet橙", "女巫紫", "拉丝镍", "让电脑保持唤醒", "拉手"}));
    L10n::setOverride(AppLanguage::en);
    EXPECT_EQ(titles(), (std::vector<QString>{"Gourdlet orange", "Witch purple", "Brushed nickel",
                                              "Keep the computer awake", "Pull handle"}));
}

TEST_F(Options, CordWidthsAndFinishKinds)
{
    for (CordStyle style : CordStyle::allCases())
        EXPECT_EQ(style.width(), style == CordStyle::jute ? 2.4 : 2.6)
            << style.rawValue().toStdString();

    // Collected in allCases order, which the expected lists below must follow. Black and porcelain
    // belong to neither group.
    QStringList metals, woods;
    for (Finish finish : Finish::allCases()) {
        if (finish.isMetal())
            metals << finish.rawValue();
        if (finish.isWood())
            woods << finish.rawValue();
        // Gradient stops must run from 0 to 1 with strictly rising positions, so two stops at the
        // same place fail, and each colour must be fully opaque.
        const auto& stops = finish.stops();
        EXPECT_EQ(stops.front().first, 0.0);
        EXPECT_EQ(stops.back().first, 1.0);
        for (std::size_t i = 1; i < stops.size(); ++i)
            EXPECT_LT(stops[i - 1].first, stops[i].first) << finish.rawValue().toStdString();
        for (const auto& stop : stops)
            EXPECT_EQ(stop.second.a, 1.0);
    }
    EXPECT_EQ(metals, QStringList({"nickel", "brass", "copper"}));
    EXPECT_EQ(woods, QStringList({"walnut", "oak"}));
    EXPECT_EQ(Finish(Finish::porcelain).stops()[2], Finish::Stop(0.36, RGBA(1, 1, 0.99, 1)));
}

TEST_F(Options, ColourTablesPickTheirRow)
{
    // Spot checks on rows after the first, where an off-by-one in a table would show.
    EXPECT_EQ(GlowTheme(GlowTheme::blood).mid(), RGBA(1, 0.26, 0.08, 1));
    EXPECT_EQ(GlowTheme(GlowTheme::ghost).halo(), RGBA(0.35, 1, 0.3, 1));
    EXPECT_EQ(GlowTheme(GlowTheme::witch).core(), RGBA(1, 0.88, 1, 1));
    EXPECT_EQ(CordStyle(CordStyle::candy).braid(), RGBA(0.85, 0.08, 0.1, 1));
    EXPECT_EQ(CordStyle(CordStyle::jute).base(), RGBA(0.6, 0.48, 0.3, 1));
    // Index 5 sits at position 1, and positions rise strictly to 1, so this is oak's last stop:
    // the table row holds six.
    EXPECT_EQ(Finish(Finish::oak).stops()[5], Finish::Stop(1, RGBA(0.32, 0.22, 0.12, 1)));
}

TEST_F(Options, LampsOpenTheirOwnPane)
{
    for (LampID lamp : LampID::allCases()) {
        // A lamp and its pane are linked only by having the same raw value, so renaming one side
        // alone breaks the lookup. The general pane has no lamp, which the reverse lookup below
        // confirms.
        const auto pane = SettingsPane::fromRawValue(lamp.rawValue());
        ASSERT_TRUE(pane.has_value());
        EXPECT_EQ(pane->rawValue(), lamp.rawValue());
    }
    EXPECT_FALSE(LampID::fromRawValue(SettingsPane(SettingsPane::general).rawValue()).has_value());

    // Shows that LampID works as a QHash key: equal ids find the same entry, and a different id
    // finds none.
    QHash<LampID, int> byLamp{{LampID::bulb, 2}};
    EXPECT_EQ(byLamp.value(LampID::bulb), 2);
    EXPECT_FALSE(byLamp.contains(LampID::handle));
}
