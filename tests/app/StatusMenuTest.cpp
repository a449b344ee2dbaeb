/*
 * Checks the menu that statusMenuItems builds from the settings and a few facts passed beside
 * them, such as the number of lamps. The English tests flatten the items to their titles and
 * compare the whole list, so order and grouping count as much as wording. Titles depend on a
 * language override shared by the process, so it is set before the items are built and put back to
 * system afterwards.
 */
#include "app/StatusMenu.h"

#include "model/L10n.h"

#include <gtest/gtest.h>

namespace {

QStringList titles(const std::vector<MenuItem>& items)
{
    QStringList out;
    for (const MenuItem& item : items)
        out << (item.kind == MenuItem::Kind::separator ? QString("-") : item.title);
    return out;
}

struct English : testing::Test {
    void SetUp() override { L10n::setOverride(AppLanguage::en); }
    void TearDown() override { L10n::setOverride(AppLanguage::system); }
};

} // namespace

using StatusMenu = English;

TEST_F(StatusMenu, OnlyTheHandle)
{
    AppSettings s;
    s.gourdlet.enabled = false;
    s.handle.enabled = true;
    s.handle.lit = true;
    // One lamp gives "Bring it down"; three, in the next test, give "Bring them down".
    const auto items = statusMenuItems(s, {.lamps = 1});
    EXPECT_EQ(titles(items),
              QStringList({"Pull handle on", "Bring it down", "-", "Show", "-", "Quit Glowhook"}));
    EXPECT_TRUE(items[0].checkable);
    EXPECT_TRUE(items[0].checked);
    EXPECT_EQ(items[0].lamp, LampID::handle);
    EXPECT_EQ(items.back().shortcut, "Ctrl+Q");
}

TEST_F(StatusMenu, NoLampsAndThreeLamps)
{
    AppSettings none;
    none.gourdlet.enabled = false;
    EXPECT_EQ(titles(statusMenuItems(none, {.lamps = 0})),
              QStringList({"Show", "-", "Quit Glowhook"}));

    AppSettings all;
    all.bulb.enabled = true;
    all.handle.enabled = true;
    all.gourdlet.lit = true;
    const auto items = statusMenuItems(all, {.lamps = 3, .settings = true});
    EXPECT_EQ(titles(items),
              QStringList({"Blow out the gourdlet", "Turn on the bulb", "Pull handle on",
                           "Bring them down", "-", "Show", "Grow a new gourdlet", "-", "Settings…",
                           "Quit Glowhook"}));
    // Items 0 to 2 are the lamps, 3 brings them down and 4 is a separator, so "Show" is at 5.
    const MenuItem& show = items[5];
    ASSERT_EQ(show.children.size(), 3u);
    for (const MenuItem& child : show.children) {
        EXPECT_TRUE(child.checked);
        EXPECT_EQ(child.command, MenuItem::Command::toggleShown);
    }
}

TEST(StatusMenuChinese, UsesChineseTexts)
{
    L10n::setOverride(AppLanguage::zh);
    const auto items = statusMenuItems(AppSettings{}, {.lamps = 1});
    // Put back before the checks: the titles keep the language they were built in.
    L10n::setOverride(AppLanguage::system);
    EXPECT_EQ(items.front().title, "吹灭Gourdlet");
    EXPECT_EQ(items.back().title, "退出Gourdlet灯");
}
