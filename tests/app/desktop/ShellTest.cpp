// The app as the user runs it, on the private test desktop: its lamp windows, and lamps that
// follow the colour scheme and the mute when they change elsewhere.
#include "model/Store.h"
#include "platform/x11/WindowList.h"

#include "StandInTrayHost.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A lamp takes some 7 to 10 s to come to rest on a loaded machine or under a sanitizer: the wait
// ends as soon as it does.
constexpr int atRestBudget = 30000;

using TestSupport::holdsFor;
using TestSupport::waitUntil;

AppSettings stored()
{
    return Store(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Glowhook/Glowhook.conf").s();
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void setScheme(const QString& value)
{
    run("gsettings", {"set", "org.gnome.desktop.interface", "color-scheme", value});
}

QString scheme()
{
    return run("gsettings", {"get", "org.gnome.desktop.interface", "color-scheme"});
}

class Shell : public testing::Test {
protected:
    void start(const AppSettings& settings)
    {
        Store(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Glowhook/Glowhook.conf").setS(settings);
        env.insert("GH_PROFILE", "1");
        app.setProcessEnvironment(env);
        app.start(GLOWHOOK_EXECUTABLE, {});
        ASSERT_TRUE(app.waitForStarted());
    }

    // Everything the app has logged so far.
    QString log()
    {
        app.waitForReadyRead(50);
        logged += QString::fromUtf8(app.readAllStandardError());
        return logged;
    }

    // The pointer rests a moment first, as a person's would: the lamp's window takes clicks
    // only once the pointer watcher has seen the pointer over it. The last step is a relative
    // move, since only those make the raw motion events a real mouse makes.
    void click(int x, int y)
    {
        run("xdotool", {"mousemove", QString::number(x - 1), QString::number(y)});
        run("xdotool", {"mousemove_relative", "1", "0"});
        QThread::msleep(400);
        run("xdotool", {"click", "1"});
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            EXPECT_TRUE(app.waitForFinished(5000));
            EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        }
        run("pactl", {"set-sink-mute", "@DEFAULT_SINK@", "0"});
    }

    std::vector<WindowRecord> lampWindows()
    {
        std::vector<WindowRecord> found;
        for (const WindowRecord& w : WindowList().snapshot()) {
            if (w.pid == int(app.processId()) && w.overrideRedirect)
                found.push_back(w);
        }
        return found;
    }

    // Starts the app with its lit Gourdlet hanging on a dark desktop, then clicks the Gourdlet.
    void blowOutTheGourdlet()
    {
        setScheme("prefer-dark");
        AppSettings s;
        s.autoHide = false;
        start(s);
        ASSERT_TRUE(
            waitUntil([&] { return log().contains("profile gourdlet: at rest"); }, atRestBudget));
        ASSERT_TRUE(stored().gourdlet.lit);
        // The default Gourdlet's body hangs about 100 points below the top edge, 150 from the
        // right.
        click(1920 - 150, 95);
    }

    // Puts a stand-in program on the app's PATH.
    void standIn(const QString& name, const QByteArray& body)
    {
        const QString bin = QDir::homePath() + "/stand-ins";
        QDir().mkpath(bin);
        QFile file(bin + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        if (!env.value("PATH").startsWith(bin + ":"))
            env.insert("PATH", bin + ":" + env.value("PATH"));
    }

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString logged;
};

} // namespace

TEST_F(Shell, DefaultLampHangsFromTheTopEdgeNearTheRight)
{
    setScheme("prefer-dark");
    start(AppSettings{});
    ASSERT_TRUE(waitUntil([&] { return lampWindows().size() == 1; }));
    const WindowRecord w = lampWindows().front();
    // 1920 x 1080 screen without a top panel: default Gourdlet view 812 x 418, anchor 150
    // points from the right edge, window top 12 points above the screen.
    EXPECT_EQ(w.width, 812);
    EXPECT_EQ(w.height, 418);
    EXPECT_EQ(w.x, 1920 - 150 - 406);
    EXPECT_EQ(w.y, -12);
}

TEST_F(Shell, GourdletFollowsTheColourSchemeSetElsewhere)
{
    setScheme("default");
    AppSettings s;
    // Its action would leave a mark if it ran; following the system must not run it.
    s.gourdlet.action.shortcutOn = "mark";
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/Glowhook/shortcuts";
    QDir().mkpath(folder);
    const QString mark = QDir::homePath() + "/ran";
    QFile script(folder + "/mark");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\ntouch '%1'\n").arg(mark).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    start(s);
    // Launch reads the light scheme: the dark-mode Gourdlet goes out.
    ASSERT_TRUE(waitUntil([] { return !stored().gourdlet.lit; }));
    setScheme("prefer-dark");
    EXPECT_TRUE(waitUntil([] { return stored().gourdlet.lit; }));
    setScheme("default");
    EXPECT_TRUE(waitUntil([] { return !stored().gourdlet.lit; }));
    // The shortcut would have run within a moment of the switch.
    EXPECT_TRUE(holdsFor([&] { return !QFile::exists(mark); }, 500));
}

TEST_F(Shell, MuteLampFollowsTheOutputMute)
{
    run("pactl", {"set-sink-mute", "@DEFAULT_SINK@", "0"});
    AppSettings s;
    s.bulb.enabled = true;
    s.bulb.action.kind = ActionKind::mute;
    s.bulb.lit = true;
    start(s);
    ASSERT_TRUE(waitUntil([] { return !stored().bulb.lit; }));
    run("pactl", {"set-sink-mute", "@DEFAULT_SINK@", "1"});
    EXPECT_TRUE(waitUntil([] { return stored().bulb.lit; }));
    EXPECT_TRUE(waitUntil([&] { return lampWindows().size() == 2; }));
}

TEST_F(Shell, SecondStartLeavesTheFirstRunning)
{
    start(AppSettings{});
    ASSERT_TRUE(waitUntil([&] { return lampWindows().size() == 1; }));
    QProcess second;
    second.start(GLOWHOOK_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(Shell, ClickingTheLitGourdletBlowsItOutAndSwitchesToLight)
{
    ASSERT_NO_FATAL_FAILURE(blowOutTheGourdlet());
    EXPECT_TRUE(waitUntil([&] { return log().contains("profile gourdlet: switched off"); }));
    EXPECT_TRUE(waitUntil([] { return !stored().gourdlet.lit; }));
    EXPECT_TRUE(waitUntil([] { return scheme() == "'default'"; }));
}

TEST_F(Shell, ClickOnTheTopStripTucksTheLampsAway)
{
    AppSettings s;
    s.autoHide = false; // so only the click can tuck it away
    start(s);
    ASSERT_TRUE(
        waitUntil([&] { return log().contains("profile gourdlet: at rest"); }, atRestBudget));
    click(300, 1);
    EXPECT_TRUE(waitUntil([&] { return log().contains("profile gourdlet: tucked away"); }));
}

TEST_F(Shell, ATrayThatDrawsOurMenuItselfNeitherKeepsTheLampsUpNorSendsThemAway)
{
    StandInTrayHost tray;
    ASSERT_TRUE(tray.registered) << "another StatusNotifierWatcher owns the name";
    XcbTestConnection x;
    ASSERT_TRUE(x.ok());
    AppSettings s;
    s.autoHide = false;
    s.language = AppLanguage::en;
    s.bulb.enabled = true;
    s.bulb.lit = false;
    env.insert("GH_DRYRUN", "1");
    start(s);
    ASSERT_TRUE(waitUntil([&] { return !tray.item.isEmpty(); })) << "no tray icon registered";
    ASSERT_TRUE(waitUntil([&] {
        return log().contains("profile gourdlet: at rest") &&
               log().contains("profile bulb: at rest");
    }));

    // The panel's window of our menu, over both hanging lamps: our menu, not a panel to dodge.
    const int opened = int(log().size());
    ASSERT_TRUE(tray.openMenu(x, 1400, 26, 520, 300));
    QThread::msleep(1500);
    tray.closeMenu();
    QThread::msleep(500);
    EXPECT_FALSE(log().mid(opened).contains("tucked away")) << log().mid(opened).toStdString();

    // Tucked away, the bulb is brought down by its switch item, then switched, though the menu
    // was open long enough for a slow poll to see it.
    click(300, 1);
    ASSERT_TRUE(waitUntil([&] {
        return log().contains("profile gourdlet: tucked away") &&
               log().contains("profile bulb: tucked away");
    }));
    QThread::msleep(1000);
    const int tucked = int(log().size());
    ASSERT_TRUE(tray.openMenu(x, 1400, 26, 520, 300));
    QThread::msleep(2500);
    ASSERT_TRUE(tray.choose(QRegularExpression("^Turn (on|off) the bulb$")))
        << tray.describe().toStdString();
    ASSERT_TRUE(waitUntil([&] { return log().mid(tucked).contains("profile bulb: switched"); }));
    const QString after = log().mid(tucked);
    const qsizetype down = after.indexOf("profile bulb: coming down");
    EXPECT_GE(down, 0) << after.toStdString();
    EXPECT_LT(down, after.indexOf("profile bulb: switched")) << after.toStdString();
    EXPECT_FALSE(after.contains("profile gourdlet: coming down")) << "only the bulb was asked";
}

TEST_F(Shell, ASwitchDoesNotSpringBackWhileTheDesktopIsStillSwitching)
{
    // Plasma's colour-scheme command, which takes its time.
    standIn("plasma-apply-colorscheme",
            "sleep 1.5\n"
            "case \"$1\" in BreezeDark) v=prefer-dark ;; *) v=default ;; esac\n"
            "gsettings set org.gnome.desktop.interface color-scheme \"$v\"\n");
    env.insert("XDG_CURRENT_DESKTOP", "KDE");
    ASSERT_NO_FATAL_FAILURE(blowOutTheGourdlet());
    ASSERT_TRUE(waitUntil([&] { return log().contains("profile gourdlet: switched off"); }));
    EXPECT_TRUE(waitUntil([] { return scheme() == "'default'"; }));
    // The re-sync that follows the written scheme would switch it back within a second.
    const auto switchedBack = [&] {
        return log()
            .section("profile gourdlet: switched off", 1)
            .contains("profile gourdlet: switched on");
    };
    EXPECT_TRUE(holdsFor([&] { return !switchedBack(); }, 1000));
    const QString after = log().section("profile gourdlet: switched off", 1);
    EXPECT_FALSE(after.contains("profile gourdlet: switched on")) << after.toStdString();
    EXPECT_FALSE(stored().gourdlet.lit);
}

TEST_F(Shell, AKeepAwakeLampWhoseHoldCannotBeTakenGoesOut)
{
    // What systemd-inhibit says where there is no system bus.
    standIn("systemd-inhibit",
            "echo 'Failed to connect to bus: No such file or directory' >&2\nexit 1\n");
    AppSettings s;
    s.handle.enabled = true;
    s.handle.lit = true;
    start(s);
    EXPECT_TRUE(waitUntil([] { return !stored().handle.lit; }));
    EXPECT_TRUE(log().contains("Glowhook keep-awake error: systemd-inhibit ended at once: Failed "
                               "to connect to bus"))
        << log().toStdString();
    EXPECT_TRUE(waitUntil([&] { return log().contains("profile handle: switched off"); }));
}

namespace {

// The app's settings and welcome windows: the managed windows of its process (its lamps are
// override-redirect, its tray icon lives inside the tray).
class ShellWindows : public Shell {
protected:
    std::vector<WindowRecord> managedWindows()
    {
        std::vector<WindowRecord> found;
        for (const WindowRecord& w : WindowList().snapshot()) {
            if (w.pid == int(app.processId()) && !w.overrideRedirect)
                found.push_back(w);
        }
        return found;
    }

    // The id of the app's shown window with exactly this title, or "".
    QString windowTitled(const QString& title)
    {
        return run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(app.processId()),
                               "--name", "^" + title + "$"})
            .section('\n', 0, 0);
    }

    void keys(const QStringList& names)
    {
        for (const QString& k : names) {
            run("xdotool", {"key", k});
            QThread::msleep(150);
        }
    }

    void closeWindow(const QString& id)
    {
        run("xdotool", {"windowactivate", "--sync", id});
        QThread::msleep(200);
        keys({"ctrl+w"});
    }

    // A settings file with English texts, the user already welcomed and no tucking away.
    static AppSettings settled()
    {
        AppSettings s;
        s.language = AppLanguage::en;
        s.onboarded = true;
        s.autoHide = false;
        return s;
    }
};

// A system tray at the bottom right, for as long as the test runs.
struct Tray {
    Tray()
    {
        process.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                 "--width", "100", "--heighttype", "pixel", "--height", "24"});
        process.waitForStarted();
    }
    ~Tray()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
    QProcess process;
};

} // namespace

TEST_F(ShellWindows, ALampsSettingsItemOpensItsTabAndTheTrayKeepsIt)
{
    if (run("sh", {"-c", "command -v trayer"}).isEmpty())
        GTEST_SKIP() << "needs trayer (scripts/setup installs it)";
    Tray tray;
    ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    AppSettings s = settled();
    s.gourdlet.enabled = false;
    s.bulb.enabled = true;
    start(s);
    ASSERT_TRUE(waitUntil([&] { return log().contains("profile bulb: at rest"); }));

    // The bulb's glass hangs about 115 points below the top edge, 260 from the right.
    run("xdotool", {"mousemove", "1659", "112"});
    run("xdotool", {"mousemove_relative", "1", "0"});
    QThread::msleep(400);
    run("xdotool", {"click", "3"});
    QThread::msleep(500);
    // The menu's last item is "Settings…".
    keys({"Up", "Return"});
    ASSERT_TRUE(waitUntil([&] { return !windowTitled("Bulb").isEmpty(); }));
    closeWindow(windowTitled("Bulb"));
    ASSERT_TRUE(waitUntil([&] { return managedWindows().empty(); }));

    // The tray icon: the app's window inside the tray's strip.
    QString icon;
    ASSERT_TRUE(waitUntil([&] {
        const QString ids = run("xdotool", {"search", "--onlyvisible", "--pid",
                                            QString::number(app.processId()), "--class", "."});
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
            const QString where = run("xdotool", {"getwindowgeometry", "--shell", id});
            if (where.contains("Y=1056") || where.contains("Y=1057") || where.contains("Y=1058"))
                icon = id;
        }
        return !icon.isEmpty();
    }));
    const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", icon});
    auto value = [&](const QString& key) {
        for (const QString& line : geometry.split('\n')) {
            if (line.startsWith(key + "="))
                return line.mid(key.size() + 1).toInt();
        }
        return 0;
    };
    run("xdotool", {"mousemove", QString::number(value("X") + value("WIDTH") / 2),
                    QString::number(value("Y") + value("HEIGHT") / 2)});
    QThread::msleep(300);
    run("xdotool", {"click", "1"});
    QThread::msleep(500);
    // From the bottom: "Quit Glowhook", then "Settings…".
    keys({"Up", "Up", "Return"});
    EXPECT_TRUE(waitUntil([&] { return !windowTitled("Bulb").isEmpty(); }));
}

TEST_F(ShellWindows, ASecondStartOpensTheSettingsAndClosingThemLeavesTheLamps)
{
    start(settled());
    ASSERT_TRUE(waitUntil([&] { return lampWindows().size() == 1; }));
    EXPECT_TRUE(managedWindows().empty());

    QProcess second;
    second.start(GLOWHOOK_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForFinished(5000));
    ASSERT_TRUE(waitUntil([&] { return !windowTitled("Gourdlet").isEmpty(); }));
    EXPECT_EQ(managedWindows().size(), 1u);

    // Another start with the window shown only brings the lamps down.
    second.start(GLOWHOOK_EXECUTABLE, {});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_TRUE(holdsFor([&] { return managedWindows().size() == 1u; }, 500))
        << "a second window opened";

    closeWindow(windowTitled("Gourdlet"));
    EXPECT_TRUE(waitUntil([&] { return managedWindows().empty(); }));
    EXPECT_EQ(lampWindows().size(), 1u);
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(ShellWindows, AFirstStartShowsTheWelcomeWindow)
{
    AppSettings s = settled();
    s.onboarded = false;
    start(s);
    ASSERT_TRUE(waitUntil([&] { return !windowTitled("Glowhook").isEmpty(); }));
    closeWindow(windowTitled("Glowhook"));
    EXPECT_TRUE(waitUntil([] { return stored().onboarded; }));
    EXPECT_TRUE(waitUntil([&] { return managedWindows().empty(); }));
}

TEST_F(Shell, OnAScaledScreenTheRestingGourdletShowsWithItsGlowAroundIt)
{
    setScheme("prefer-dark");
    AppSettings s;
    s.autoHide = false;
    env.insert("QT_SCALE_FACTOR", "2");
    start(s);
    ASSERT_TRUE(
        waitUntil([&] { return log().contains("profile gourdlet: at rest"); }, atRestBudget));
    // Resting lamps used to lose their bodies within about a second.
    QThread::msleep(1500);
    ASSERT_EQ(lampWindows().size(), 1u);
    const WindowRecord w = lampWindows().front();
    // The default Gourdlet's window is 812 x 418 points: twice as many pixels.
    EXPECT_EQ(w.width, 2 * 812);
    EXPECT_EQ(w.height, 2 * 418);
    const QImage shown =
        QGuiApplication::primaryScreen()->grabWindow(w.id).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shown.size(), QSize(w.width, w.height));

    // The body hangs at the window's middle, its centre about 100 points down: opaque pixels
    // there, and the glow's alpha centred on it.
    long body = 0;
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const int a = qAlpha(shown.pixel(x, y));
            sum += a;
            sx += double(a) * x;
            sy += double(a) * y;
            if (a >= 250 && std::abs(x - 812) < 80 && std::abs(y - 200) < 80)
                ++body;
        }
    }
    EXPECT_GT(body, 8000);
    ASSERT_GT(sum, 0);
    EXPECT_NEAR(sx / sum, 812, 12);
    EXPECT_NEAR(sy / sum, 200, 60);
}
