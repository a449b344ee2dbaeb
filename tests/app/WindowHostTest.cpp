// The settings and welcome windows around the lamps: which tab opens, a new window after a
// language change, the welcome window made once, the alert shown once, and the activation
// policy following the windows.
#include "app/WindowHost.h"
#include "actions/Actions.h"
#include "model/L10n.h"
#include "model/Store.h"

#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Lets closes and deletions take effect. processEvents alone doesn't deliver deleteLater's events
// when no event loop is running, so they are sent explicitly; the rounds repeat because handling
// one event may post another.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A file that can't be opened reads as empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden message boxes are left out, since topLevelWidgets also returns windows that aren't shown.
QList<QMessageBox*> alerts()
{
    QList<QMessageBox*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            found << box;
    }
    return found;
}

// Gives each test its own settings file, in a folder named after the test, and English texts set
// before the host is made.
class Windows : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        store = std::make_unique<Store>(TestSupport::tempDir(info->name()) + "/Glowhook.conf");
        L10n::setOverride(AppLanguage::en);
        host = std::make_unique<WindowHost>(*store);
    }
    void TearDown() override
    {
        // The host was built on a reference to the store, so it goes first, and deletions it left
        // pending run while the store still exists.
        host.reset();
        settle();
        store.reset();
        L10n::setOverride(AppLanguage::system);
    }

    std::unique_ptr<Store> store;
    std::unique_ptr<WindowHost> host;
};

} // namespace

// The tabs are 0 gourdlet, 1 bulb, 2 handle and 3 general. Opening for a lamp selects its tab;
// opening without one keeps the tab that was last selected.
TEST_F(Windows, ALampOpensItsOwnTabTheTrayTheLastOne)
{
    EXPECT_FALSE(host->regular());
    host->showSettings(LampID::bulb);
    SettingsTabs* window = host->settingsWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->currentIndex(), 1);
    EXPECT_EQ(window->windowTitle(), "Bulb");
    EXPECT_TRUE(host->regular());

    window->select(SettingsPane::general);
    window->close();
    settle();
    EXPECT_FALSE(host->regular());
    host->showSettings();
    // Closing only hid the window: the same object comes back, which is why it still knows its
    // tab.
    EXPECT_EQ(host->settingsWindow(), window);
    EXPECT_EQ(window->currentIndex(), 3);
    host->showSettings(LampID::handle);
    EXPECT_EQ(window->currentIndex(), 2);
}

TEST_F(Windows, ALanguageChangeGivesANewWindowInPlace)
{
    host->showSettings();
    // A QPointer becomes null when its window is deleted, which the test relies on further down to
    // see that the replaced window is really gone.
    QPointer<SettingsTabs> old = host->settingsWindow();
    old->move(123, 77);
    const QPoint at = old->pos();
    // With the language unchanged, the window must not be replaced.
    host->followLanguage();
    EXPECT_EQ(host->settingsWindow(), old);

    store->update([](AppSettings& s) { s.language = AppLanguage::zh; });
    // Read after the language was stored, so a later difference could only come from making the
    // new window.
    const QByteArray written = readAll(store->fileName());
    host->followLanguage();
    SettingsTabs* now = host->settingsWindow();
    EXPECT_NE(now, old);
    EXPECT_EQ(now->tabText(0), "Gourdlet灯");
    EXPECT_EQ(now->pos(), at);
    EXPECT_TRUE(now->isVisible());
    settle();
    EXPECT_TRUE(old.isNull());
    // The new window shows the settings without writing them.
    EXPECT_EQ(readAll(store->fileName()), written);

    // Hidden, it waits to be made again until it is opened.
    now->hide();
    // The hidden window survives followLanguage even though its texts are now out of date; the
    // next showSettings replaces it.
    store->update([](AppSettings& s) { s.language = AppLanguage::en; });
    host->followLanguage();
    EXPECT_EQ(host->settingsWindow(), now);
    host->showSettings();
    EXPECT_EQ(host->settingsWindow()->tabText(0), "Gourdlet");
}

// One window is enough to keep the policy regular, so closing the settings changes nothing until
// the welcome window closes too. A minimised window counts for regular and anyWindowShown, but not
// for anyWindowOnScreen.
TEST_F(Windows, ThePolicyIsRegularWhileAWindowOfOursIsShownOrMinimised)
{
    host->showSettings();
    host->showWelcome();
    host->settingsWindow()->close();
    settle();
    EXPECT_TRUE(host->regular());
    host->welcomeWindow()->close();
    settle();
    EXPECT_FALSE(host->regular());
    EXPECT_FALSE(host->anyWindowShown());

    host->showSettings();
    host->showWelcome();
    host->settingsWindow()->showMinimized();
    host->welcomeWindow()->close();
    settle();
    EXPECT_TRUE(host->regular());
    EXPECT_TRUE(host->anyWindowShown());
    // A second start brings a minimised window back.
    EXPECT_FALSE(host->anyWindowOnScreen());
}

// Closing the window is enough to store onboarded, without pressing the button. The unticked box
// is still unticked on the second showing because the same window is shown again.
TEST_F(Windows, TheWelcomeWindowIsMadeOnceAndClosingItWelcomes)
{
    host->showWelcome();
    WelcomeView* welcome = host->welcomeWindow();
    ASSERT_TRUE(welcome);
    welcome->openAtLogin()->setChecked(false);
    welcome->close();
    settle();
    EXPECT_TRUE(store->s().onboarded);

    host->showWelcome();
    EXPECT_EQ(host->welcomeWindow(), welcome);
    EXPECT_FALSE(welcome->openAtLogin()->isChecked());
    welcome->getStarted()->click();
    settle();
    EXPECT_FALSE(welcome->isVisible());
}

// The second call comes while the alert is open and the last one after it was dismissed; neither
// adds another. While open, the alert keeps the policy regular as the other windows do.
TEST_F(Windows, TheColourSchemeAlertShowsOncePerRun)
{
    host->explainAutomation();
    host->explainAutomation();
    const QList<QMessageBox*> shown = alerts();
    ASSERT_EQ(shown.size(), 1);
    const QString words = shown[0]->text() + shown[0]->informativeText();
    EXPECT_TRUE(words.startsWith("Glowhook can't switch Dark Mode")) << words.toStdString();
    EXPECT_FALSE(words.contains("macOS"));
    EXPECT_TRUE(host->regular());
    shown[0]->reject();
    settle();
    EXPECT_FALSE(host->regular());
    host->explainAutomation();
    EXPECT_TRUE(alerts().isEmpty());
}

// Ctrl+M minimises and Ctrl+W closes the window that has the keyboard, while Ctrl+H in the welcome
// window hides the settings too.
TEST_F(Windows, KeyboardCommandsOfTheSettingsWindow)
{
    host->showSettings();
    SettingsTabs* window = host->settingsWindow();
    // Qt runs a shortcut only in the active window, so each key press waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(window->isMinimized());
    host->showSettings();
    EXPECT_FALSE(window->isMinimized());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());

    host->showSettings();
    host->showWelcome();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host->welcomeWindow()));
    QTest::keyClick(host->welcomeWindow(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(host->welcomeWindow()->isVisible());
    settle();
    EXPECT_FALSE(host->regular());
}

TEST_F(Windows, TheWindowsFollowTheDesktopsColourScheme)
{
    // Style and palette belong to the whole application, so both are saved here and restored at
    // the end for the tests that follow.
    const QPalette saved = QApplication::palette();
    const QString savedStyle = QApplication::style()->name();
    // Set elsewhere, as the desktop's own settings would; the change reaches us through the
    // event loop.
    auto scheme = [](const char* value) {
        // Returns once gsettings has exited, but Actions::isDark may still give the old answer.
        // The loop below therefore handles events for up to 200 rounds of 10 ms, about 2 s, and
        // stops as soon as the answer matches.
        QProcess::execute("gsettings",
                          {"set", "org.gnome.desktop.interface", "color-scheme", value});
        const bool dark = QByteArray(value) == "prefer-dark";
        for (int i = 0; i < 200 && Actions::isDark() != dark; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
    };
    scheme("prefer-dark");
    host->followColourScheme();
    // Lightness runs from 0 to 255, so under 100 is a dark window background and over 180 a light
    // one.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    scheme("default");
    host->followColourScheme();
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 180);

    QApplication::setStyle(savedStyle);
    QApplication::setPalette(saved);
}
