// Opening a web address (through Qt's URL handlers, replaced here to see what would open) and
// an application's desktop entry through GIO.
#include "ActionsFixture.h"

#include <QDesktopServices>
#include <QUrl>

using namespace ActionsTesting;

namespace {

class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QStringList urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url.toString(QUrl::FullyEncoded); }
};

class OpenURL : public ActionsTest {
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        for (const char* scheme : {"https", "http", "ftp", "file"})
            QDesktopServices::setUrlHandler(scheme, &opened, "open");
    }
    void TearDown() override
    {
        for (const char* scheme : {"https", "http", "ftp", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
        ActionsTest::TearDown();
    }

    QStringList openedFor(const QString& typed, bool lit = true)
    {
        opened.urls.clear();
        Actions::perform(action(ActionKind::openURL, typed), lit, "bulb");
        return opened.urls;
    }

    OpenedUrls opened;
};

TEST_F(OpenURL, AddressesWithoutASchemeGetHttps)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"example.com", {"https://example.com"}},
        {"example.com/path?q=1", {"https://example.com/path?q=1"}},
        // A scheme somewhere in the middle is not the address's own.
        {"example.com/?u=https://x", {"https://example.com/?u=https://x"}},
        {"http://example.com", {"http://example.com"}},
        {"ftp://files.example.com/a", {"ftp://files.example.com/a"}},
        {"file:///tmp/page.html", {"file:///tmp/page.html"}},
        {"", {}},
        {"exa mple.com", {}},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(openedFor(typed), expected) << typed;
}

TEST_F(OpenURL, SwitchingOffOpensNothingAndDryRunNothingAtAll)
{
    EXPECT_EQ(openedFor("example.com", false), QStringList());
    Actions::setDryRun(true);
    EXPECT_EQ(openedFor("example.com"), QStringList());
}

class OpenApp : public ActionsTest {
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        const QString apps = dir("apps");
        marker = apps + "/launched";
        const QString program =
            writeScript(apps + "/app", "echo launched >> '" + marker.toUtf8() + "'\n");
        entry = apps + "/glowhook-test-app.desktop";
        QFile file(entry);
        file.open(QIODevice::WriteOnly);
        file.write("[Desktop Entry]\nType=Application\nName=Test app\nExec=" + program.toUtf8() +
                   "\n");
    }

    QString marker;
    QString entry;
};

TEST_F(OpenApp, SwitchingOnLaunchesTheEntry)
{
    Actions::perform(action(ActionKind::openApp, entry), true, "handle");
    EXPECT_TRUE(waitUntil([&] { return readFile(marker) == "launched\n"; }));
    Actions::perform(action(ActionKind::openApp, entry), false, "handle");
    // A second launch would have written within a moment.
    EXPECT_TRUE(holdsFor([&] { return readFile(marker) == "launched\n"; }, 300));
}

TEST_F(OpenApp, LaunchesThroughGioOnASessionBusToo)
{
    if (sessionBus.isEmpty())
        GTEST_SKIP() << "needs a session bus (scripts/with-desktop has one)";
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.constData(), 1);
    Actions::perform(action(ActionKind::openApp, entry), true, "handle");
    EXPECT_TRUE(waitUntil([&] { return readFile(marker) == "launched\n"; }));
    EXPECT_TRUE(noChildrenLeft());
}

TEST_F(OpenApp, EmptyOrBrokenEntriesDoNothing)
{
    const QString broken = dir("apps") + "/broken.desktop";
    QFile file(broken);
    file.open(QIODevice::WriteOnly);
    file.write("not a desktop entry\n");
    file.close();
    for (const QString& path : {QString(), broken, broken + ".missing"}) {
        LampAction act = action(ActionKind::openApp, path);
        act.quitOnOff = true;
        Actions::perform(act, true, "handle");
        Actions::perform(act, false, "handle");
    }
    // A launched child would show within a moment.
    EXPECT_TRUE(holdsFor([] { return noChildrenLeft(); }, 300));
}

TEST_F(OpenApp, QuittingWithoutADisplayDoesNothing)
{
    const QByteArray display = qgetenv("DISPLAY");
    setenv("DISPLAY", ":9999", 1);
    QFile file(entry);
    file.open(QIODevice::Append);
    file.write("StartupWMClass=TestApp\n");
    file.close();
    LampAction act = action(ActionKind::openApp, entry);
    act.quitOnOff = true;
    Actions::perform(act, false, "handle");
    if (display.isNull())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", display.constData(), 1);
    EXPECT_TRUE(readFile(marker).isEmpty());
}

} // namespace

#include "OpenActionsTest.moc"
