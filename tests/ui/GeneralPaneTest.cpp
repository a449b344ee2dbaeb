// The general pane's login switch shows the autostart file's real state each time the pane
// shows, and a failed change is shown to the user.
#include "ui/GeneralPane.h"
#include "platform/desktop/Autostart.h"
#include "ui/Permissions.h"

#include "UiFixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

class GeneralPaneTest : public UiTest::WithStore {};

TEST_F(GeneralPaneTest, TheLoginSwitchShowsTheFileEachTimeItShows)
{
    GeneralPane pane(*store, {});
    UiTest::showOffscreen(&pane);
    EXPECT_FALSE(pane.openAtLogin()->isChecked());
    // Showing the pane registers nothing.
    EXPECT_FALSE(
        QFile::exists(QString::fromStdString(Autostart::path(Permissions::autostartFile))));

    pane.openAtLogin()->click();
    EXPECT_TRUE(Permissions::launchesAtLogin());
    EXPECT_TRUE(pane.openAtLogin()->isChecked());

    // Removed elsewhere: the next showing says so.
    Permissions::setLaunchAtLogin(false);
    EXPECT_TRUE(pane.openAtLogin()->isChecked());
    pane.hide();
    pane.show();
    EXPECT_FALSE(pane.openAtLogin()->isChecked());
}

TEST_F(GeneralPaneTest, AFailedChangeIsShownAndTheSwitchKeepsTheRealState)
{
    // The autostart folder cannot be made: a file stands where it would go.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir(config + "/autostart").removeRecursively();
    QFile blocker(config + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    GeneralPane pane(*store, {});
    UiTest::showOffscreen(&pane);
    QString shown;
    QTimer::singleShot(0, [&] {
        TestSupport::waitUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    pane.openAtLogin()->click();
    blocker.remove();
    EXPECT_TRUE(shown.startsWith("Couldn't change opening at login: ")) << shown.toStdString();
    EXPECT_FALSE(pane.openAtLogin()->isChecked());
    EXPECT_FALSE(Permissions::launchesAtLogin());
}

TEST_F(GeneralPaneTest, ShowAgainOpensTheWelcomeWindow)
{
    int asked = 0;
    GeneralPane pane(*store, [&] { ++asked; });
    auto* button = qobject_cast<QPushButton*>(UiTest::row(&pane, "Welcome").field);
    ASSERT_TRUE(button);
    button->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(UiTest::row(&pane, "Version").field->property("text").toString(), GLOWHOOK_VERSION);
}
