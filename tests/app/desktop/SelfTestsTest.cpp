// The developer runs of the app on the private test desktop: what they log and write, that
// they quit by themselves, and that the user's settings file is left exactly as it was.
#include "model/Store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

QString settingsFile()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Glowhook/Glowhook.conf";
}

QByteArray settingsBytes()
{
    QFile file(settingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of `log` that start with `prefix`.
QStringList linesStarting(const QString& log, const QString& prefix)
{
    QStringList out;
    for (const QString& line : log.split('\n')) {
        if (line.startsWith(prefix))
            out << line;
    }
    return out;
}

// The two backgrounds of a snapshot: (0.1, 0.1, 0.12) on the left, (0.55, 0.6, 0.7) on the right.
const QRgb leftBackground = qRgb(26, 26, 31);
const QRgb rightBackground = qRgb(140, 153, 179);

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// How many pixels of the picture are neither background.
int lampPixels(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            if (!near(p, leftBackground) && !near(p, rightBackground))
                ++count;
        }
    }
    return count;
}

class SelfTestRun : public testing::Test {
protected:
    // The user's settings, written as a person's file may be: with a line of their own that
    // any save by the program would drop.
    void SetUp() override
    {
        user.gourdlet.lit = true;
        // Nothing the desktop does changes their lights while a run goes on.
        user.gourdlet.action.kind = ActionKind::none;
        user.bulb.action.kind = ActionKind::none;
        user.handle.action.kind = ActionKind::none;
    }

    void writeSettings()
    {
        Store(settingsFile()).setS(user);
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("; kept by hand\n");
        file.close();
        before = settingsBytes();
        ASSERT_TRUE(before.contains("kept by hand"));
    }

    void start(const QStringList& arguments)
    {
        ASSERT_NO_FATAL_FAILURE(writeSettings());
        for (const char* name : {"GH_NODUMP", "GH_BELOW", "GH_TOP", "GH_DRYRUN", "GH_PROFILE"}) {
            if (!extra.contains(name))
                env.remove(name);
        }
        for (const QString& name : extra.keys())
            env.insert(name, extra.value(name));
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(QDir::homePath());
        app.start(GLOWHOOK_EXECUTABLE, arguments);
        ASSERT_TRUE(app.waitForStarted());
    }

    // Runs the app with `arguments` until it quits by itself; its log.
    QString runToEnd(const QStringList& arguments, int seconds)
    {
        start(arguments);
        EXPECT_TRUE(app.waitForFinished(seconds * 1000)) << "still running";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        return QString::fromUtf8(app.readAllStandardError());
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    AppSettings user;
    QProcessEnvironment extra;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QByteArray before;
    QProcess app;
};

} // namespace

TEST_F(SelfTestRun, SnapshotRunChecksAndDrawsEveryLampAtEveryStep)
{
    const QString folder = QDir::homePath() + "/snaps";
    // One file that can't be written: the run says so and goes on.
    ASSERT_TRUE(QDir().mkpath(folder + "/2c-dragging-handle.png"));
    const QString log = runToEnd({"--snapshot", folder}, 90);

    // All three lamps for the first four dumps, then only the user's own Gourdlet: the display
    // change rebuilt the lamps from the stored settings.
    QStringList expected;
    for (const char* step : {"1-rest", "2-toggled", "2b-dragging", "2c-dragging"}) {
        for (const char* id : {"bulb", "gourdlet", "handle"})
            expected << QString("%1-%2.png").arg(step, id);
    }
    for (const char* step : {"3-tucked", "4-dropping", "5-arrived"})
        expected << QString("%1-gourdlet.png").arg(step);
    expected.sort();
    QStringList written = QDir(folder).entryList(QDir::Files, QDir::Name);
    written << "2c-dragging-handle.png";
    written.sort();
    EXPECT_EQ(written, expected) << log.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/1-rest-bulb.png").isFile());
    const QStringList failed = linesStarting(log, "glowhook: cannot write");
    ASSERT_EQ(failed.size(), 1) << log.toStdString();
    EXPECT_TRUE(failed[0].contains(folder + "/2c-dragging-handle.png"));

    QStringList snapshots = linesStarting(log, "snapshot ");
    ASSERT_EQ(snapshots.size(), 15);
    EXPECT_TRUE(snapshots[0].startsWith("snapshot 1-rest gourdlet anchorY="));
    EXPECT_TRUE(snapshots[14].startsWith("snapshot 5-arrived gourdlet anchorY="));
    EXPECT_TRUE(snapshots[12].contains(" hidden=true ")) << snapshots[12].toStdString();

    // Drawn at twice the view size (the default Gourdlet's view is 812 x 418 points), the
    // left half dark, the right half light, the lamp over both.
    const QImage rest(folder + "/1-rest-gourdlet.png");
    ASSERT_EQ(rest.size(), QSize(1624, 836));
    EXPECT_TRUE(near(rest.pixel(4, 830), leftBackground));
    EXPECT_TRUE(near(rest.pixel(1619, 830), rightBackground));
    for (const char* step : {"1-rest", "2b-dragging"}) {
        for (const char* id : {"gourdlet", "bulb", "handle"}) {
            const QImage image(QString("%1/%2-%3.png").arg(folder, step, id));
            EXPECT_GT(lampPixels(image), 500) << step << " " << id;
        }
    }
    // Tucked away, only the hook shows; back down, the whole lamp.
    EXPECT_LT(lampPixels(QImage(folder + "/3-tucked-gourdlet.png")) * 4,
              lampPixels(QImage(folder + "/5-arrived-gourdlet.png")));

    EXPECT_EQ(linesStarting(log, "flicker-test hanging flame=").size(), 9);
    EXPECT_EQ(linesStarting(log, "flicker-test tucked flame=").size(), 5);
    // Every lamp switched by hand, pulled back and left alone by the swing.
    EXPECT_EQ(
        linesStarting(log, "switch-test "),
        QStringList({"switch-test gourdlet 1 at rest: lit=0", "switch-test bulb 1 at rest: lit=1",
                     "switch-test handle 1 at rest: lit=1",
                     "switch-test gourdlet 2 after pull down: lit=1",
                     "switch-test bulb 2 after pull down: lit=0",
                     "switch-test handle 2 after pull down: lit=0",
                     "switch-test gourdlet 3 after swinging: lit=1",
                     "switch-test bulb 3 after swinging: lit=0",
                     "switch-test handle 3 after swinging: lit=0"}))
        << log.toStdString();
    EXPECT_EQ(linesStarting(log, "visibility-test "),
              QStringList({"visibility-test gourdlet 1 tucked: hidden=1",
                           "visibility-test bulb 1 tucked: hidden=1",
                           "visibility-test handle 1 tucked: hidden=1",
                           "visibility-test gourdlet 2 after display change: hidden=1"}));
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(SelfTestRun, SnapshotRunWithoutDumpsRebuildsOnlyTheUsersLamps)
{
    user.gourdlet.enabled = false;
    user.bulb.enabled = true;
    extra.insert("GH_NODUMP", "");
    const QString folder = QDir::homePath() + "/snaps";
    const QString log = runToEnd({"--snapshot", folder}, 90);

    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(linesStarting(log, "snapshot ").isEmpty()) << log.toStdString();
    EXPECT_EQ(linesStarting(log, "switch-test ").size(), 9);
    // The patched settings hang the Gourdlet; after the display change the user has none.
    EXPECT_EQ(linesStarting(log, "flicker-test hanging ").size(), 9);
    EXPECT_TRUE(linesStarting(log, "flicker-test tucked ").isEmpty());
    EXPECT_EQ(linesStarting(log, "visibility-test bulb 2 after display change: hidden=1").size(),
              1);
    EXPECT_EQ(linesStarting(log, "visibility-test ").size(), 4);
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(SelfTestRun, SnapshotRunKilledHalfWayLeavesTheSettingsAlone)
{
    start({"--snapshot", QDir::homePath() + "/snaps"});
    // Killed while the patched lamps hang and swing.
    QString log;
    QElapsedTimer waited;
    waited.start();
    while (!log.contains("switch-test") && waited.elapsed() < 60000) {
        app.waitForReadyRead(100);
        log += QString::fromUtf8(app.readAllStandardError());
    }
    ASSERT_TRUE(log.contains("switch-test")) << log.toStdString();
    ::kill(pid_t(app.processId()), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(5000));
    EXPECT_EQ(settingsBytes(), before);
    // What a later start reads is the user's own.
    EXPECT_EQ(Store(settingsFile()).s(), user);
}

TEST_F(SelfTestRun, HoverRunBringsTheGourdletDownOnADwellAndQuits)
{
    user.autoHide = false;
    user.bulb.enabled = true;
    const QString log = runToEnd({"--hover-test"}, 90);
    const QStringList lines = linesStarting(log, "hover-test");
    ASSERT_EQ(lines.size(), 5) << log.toStdString();
    const char* labels[] = {"1 waiting, pointer away", "2 just arrived on the canopy",
                            "3 after resting on the canopy", "4 after leaving", "5 later"};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[i].startsWith(QString("hover-test %1: hidden=").arg(labels[i])))
            << lines[i].toStdString();
    // Tucked away at the start, down after the dwell, tucked away again 2 s after the pointer
    // left.
    EXPECT_TRUE(lines[0].contains("hidden=1"));
    EXPECT_TRUE(lines[1].contains("hidden=1"));
    EXPECT_TRUE(lines[2].contains("hidden=0")) << lines[2].toStdString();
    EXPECT_TRUE(lines[4].contains("hidden=1"));
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(SelfTestRun, BenchRunMeasuresItsThreePhasesInOrder)
{
    const QString log = runToEnd({"--bench"}, 150);
    const QStringList lines = linesStarting(log, "bench ");
    ASSERT_EQ(lines.size(), 12) << log.toStdString();
    const char* phases[] = {"hanging, lit", "tucked away, lit", "tucked away, off"};
    const char* litAfter[] = {"lit=true", "lit=true", "lit=false"};
    const char* hiddenAfter[] = {"hidden=false", "hidden=true", "hidden=true"};
    for (int i = 0; i < 3; ++i) {
        const QRegularExpression measured(
            QString("^bench %1: CPU \\d+\\.\\d\\d%, \\d+ wake-ups/s \\(\\d+ mouse events/s, "
                    "\\d+ frames/s\\)$")
                .arg(QRegularExpression::escape(phases[i])));
        EXPECT_TRUE(measured.match(lines[i * 4]).hasMatch()) << lines[i * 4].toStdString();
        const char* ids[] = {"gourdlet", "bulb", "handle"};
        for (int k = 0; k < 3; ++k) {
            const QString lamp = lines[i * 4 + 1 + k];
            EXPECT_TRUE(QRegularExpression(
                            QString("^bench   %1: asleep=[01] idle=[01] anchorY=").arg(ids[k]))
                            .match(lamp)
                            .hasMatch())
                << lamp.toStdString();
            EXPECT_TRUE(lamp.contains(hiddenAfter[i]) && lamp.endsWith(litAfter[i]))
                << lamp.toStdString();
        }
    }
    EXPECT_EQ(settingsBytes(), before);
}
