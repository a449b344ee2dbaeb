// The settings window's tabs: labels fixed in the language they were made in, and the tab
// shown and the store's last pane following each other.
#include "ui/SettingsTabs.h"
#include "model/LampID.h"
#include "ui/ShortcutList.h"

#include "UiFixture.h"

#include <QTabBar>
#include <QTest>

namespace {

// Builds the tabbed settings window on the fixture's store and checks its labels, titles and
// current tab against the store's pane. Tabs are changed both by select and by a real mouse click,
// and the settings file is compared to show that neither writes. The last test needs no window: it
// checks which values paneOf accepts as a pane's name.
QStringList labels(const SettingsTabs& tabs)
{
    QStringList out;
    for (int i = 0; i < tabs.count(); ++i)
        out << tabs.tabText(i);
    return out;
}

ShortcutList& noShortcuts()
{
    static ShortcutList list([] { return QStringList(); }, 1000);
    return list;
}

} // namespace

using SettingsTabsTest = UiTest::WithStore;

TEST_F(SettingsTabsTest, LabelsStayInTheLanguageTheyWereMadeIn)
{
    // Set before the tabs are built, because the fixture has already chosen English and the labels
    // are read at construction.
    L10n::setOverride(AppLanguage::zh);
    SettingsTabs chinese(*store, noShortcuts());
    const QStringList zh = {"Gourdlet灯", "灯泡", "拉手", "通用"};
    EXPECT_EQ(labels(chinese), zh);
    EXPECT_EQ(chinese.windowTitle(), "Gourdlet灯");

    L10n::setOverride(AppLanguage::en);
    chinese.select(SettingsPane::handle);
    EXPECT_EQ(labels(chinese), zh);
    // The title comes from the selected tab's fixed label, so it stays Chinese under the English
    // override.
    EXPECT_EQ(chinese.windowTitle(), "拉手");

    SettingsTabs english(*store, noShortcuts());
    EXPECT_EQ(labels(english), QStringList({"Gourdlet", "Bulb", "Pull handle", "General"}));
    for (int i = 0; i < english.count(); ++i) {
        EXPECT_FALSE(english.tabIcon(i).isNull());
        EXPECT_EQ(english.widget(i)->sizeHint(), SettingsTabs::size);
    }
}

TEST_F(SettingsTabsTest, TheShownTabAndTheStoresPaneFollowEachOther)
{
    SettingsTabs tabs(*store, noShortcuts());
    // The tab bar must be laid out before the click below, which aims at the centre of the second
    // tab's rectangle.
    UiTest::showOffscreen(&tabs);
    const QByteArray file = UiTest::readFile(path);

    tabs.select(SettingsPane::general);
    EXPECT_EQ(tabs.currentIndex(), 3);
    EXPECT_EQ(store->pane(), SettingsPane::general);
    tabs.select(SettingsPane::gourdlet);
    EXPECT_EQ(tabs.currentIndex(), 0);

    // A click on the bulb's tab.
    QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(1).center());
    EXPECT_EQ(tabs.currentIndex(), 1);
    EXPECT_EQ(store->pane(), SettingsPane::bulb);
    EXPECT_EQ(tabs.windowTitle(), "Bulb");
    // The last pane is not a setting: nothing is written.
    EXPECT_EQ(UiTest::readFile(path), file);
}

TEST(SettingsTabs, OnlyAPanesRawValueNamesAPane)
{
    EXPECT_EQ(SettingsTabs::paneOf(QString("bulb")), SettingsPane::bulb);
    EXPECT_EQ(SettingsTabs::paneOf(QString("general")), SettingsPane::general);
    // The match is exact: the label "Bulb" differs from the raw value "bulb" by its capital, and
    // the number 1 is not taken as a tab index.
    for (const QVariant& other : {QVariant(QString("Bulb")), QVariant(QString()),
                                  QVariant(QString("lamp")), QVariant(1), QVariant()})
        EXPECT_FALSE(SettingsTabs::paneOf(other)) << other.toString().toStdString();
    for (LampID id : LampID::allCases()) {
        EXPECT_TRUE(SettingsPane::fromRawValue(id.rawValue()));
    }
    // The reverse does not hold: general is a pane without a lamp.
    EXPECT_FALSE(LampID::fromRawValue(SettingsPane(SettingsPane::general).rawValue()));
}
