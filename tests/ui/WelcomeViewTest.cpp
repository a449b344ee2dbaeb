// The welcome window: Return presses "Get started", which sets the login item as the switch
// says and marks the user as welcomed; the bulb switch writes the setting at once.
#include "ui/WelcomeView.h"
#include "art/previews/Previews.h"
#include "ui/Permissions.h"
#include "ui/PreviewModel.h"
#include "ui/SwitchRow.h"

#include "UiFixture.h"

#include <QPushButton>
#include <QTest>

class Welcome : public UiTest::WithStore {};

TEST_F(Welcome, ReturnGetsStarted)
{
    int done = 0;
    WelcomeView view(*store, [&] { ++done; });
    UiTest::showOffscreen(&view);
    view.activateWindow();
    EXPECT_TRUE(view.openAtLogin()->isChecked());
    EXPECT_FALSE(Permissions::launchesAtLogin());

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(store->s().onboarded);
    EXPECT_TRUE(Permissions::launchesAtLogin());

    // Again with the switch off: the entry goes, and the user stays welcomed.
    view.openAtLogin()->setChecked(false);
    view.getStarted()->click();
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(Permissions::launchesAtLogin());
    EXPECT_TRUE(store->s().onboarded);
}

TEST_F(Welcome, TheBulbSwitchWritesAtOnceAndThePictureIsTheDefaultLamp)
{
    AppSettings s;
    s.gourdlet.seed = 77;
    s.gourdlet.skin = GourdletSkin::allCases()[1];
    makeStore(s);
    WelcomeView view(*store, [] {});
    EXPECT_FALSE(view.alsoBulb()->isChecked());
    EXPECT_TRUE(view.preview()->image().isNull());
    view.alsoBulb()->click();
    EXPECT_TRUE(store->s().bulb.enabled);
    EXPECT_FALSE(store->s().onboarded);

    ASSERT_TRUE(TestSupport::waitUntil([&] { return view.pendingPreviews() == 0; }));
    EXPECT_EQ(view.preview()->key(), "welcome");
    EXPECT_EQ(view.preview()->image(), Previews::gourdlet(GourdletConfig{}, 150, true));
    EXPECT_EQ(view.fittingSize().width(), WelcomeView::width);
    EXPECT_GT(view.fittingSize().height(), WelcomeView::headerHeight + 200);
}
