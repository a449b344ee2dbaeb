// Keep-awake holds with a stand-in systemd-inhibit (no logind here): one hold per lamp, ended on
// switch-off, release and stopAll, none in dry run, gone when the app is killed.
#include "ActionsFixture.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

using namespace ActionsTesting;

namespace {

class KeepAwake : public ActionsTest {
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        // The holder role of EndsWhenTheAppIsKilled records into its parent's folder.
        holds = qEnvironmentVariableIsSet("GLOWHOOK_HOLDER_HOLDS")
                    ? qEnvironmentVariable("GLOWHOOK_HOLDER_HOLDS")
                    : dir("holds");
        // Like the real one: records what it was asked, then runs the command after the options.
        writeScript(bin + "/systemd-inhibit", "printf '%s\\n' \"$@\" > '" + holds.toUtf8() +
                                                  "'/$$.args\n"
                                                  "while [ $# -gt 0 ]; do case \"$1\" in --*) "
                                                  "shift;; *) break;; esac; done\n"
                                                  "exec \"$@\"\n");
    }

    // Pids of every hold started so far, running or not.
    QList<qint64> started() const
    {
        QList<qint64> pids;
        for (const QString& name : QDir(holds).entryList({"*.args"}))
            pids << name.section('.', 0, 0).toLongLong();
        return pids;
    }

    int running() const
    {
        int n = 0;
        for (qint64 pid : started())
            n += alive(pid) ? 1 : 0;
        return n;
    }

    // The stand-in writes its record after it was started: wait for it.
    bool startedCount(int n) const
    {
        return waitUntil([&] { return started().size() == n; });
    }

    const LampAction keepAwake = action(ActionKind::keepAwake);
    QString holds;
};

TEST_F(KeepAwake, HoldsOneProcessPerLampWatchingOurPid)
{
    Actions::perform(keepAwake, true, "handle");
    Actions::perform(keepAwake, true, "handle");
    Actions::resume(keepAwake, "handle");
    ASSERT_TRUE(startedCount(1));
    // A second hold would have started within a moment.
    EXPECT_TRUE(holdsFor([&] { return started().size() == 1; }, 300));
    EXPECT_EQ(running(), 1);

    const QList<QByteArray> args =
        readFile(holds + "/" + QString::number(started()[0]) + ".args").trimmed().split('\n');
    const QList<QByteArray> expected = {"--what=idle:sleep",
                                        "--who=Glowhook",
                                        "--why=A keep-awake lamp is lit",
                                        "--mode=block",
                                        "tail",
                                        "--pid=" + QByteArray::number(getpid()),
                                        "-f",
                                        "/dev/null"};
    EXPECT_EQ(args, expected);

    Actions::perform(keepAwake, true, "bulb");
    ASSERT_TRUE(startedCount(2));
    EXPECT_EQ(running(), 2);
}

TEST_F(KeepAwake, SwitchOffReleaseAndStopAllEndTheirHolds)
{
    Actions::perform(keepAwake, true, "gourdlet");
    Actions::perform(keepAwake, true, "bulb");
    Actions::perform(keepAwake, true, "handle");
    ASSERT_TRUE(startedCount(3));

    Actions::perform(keepAwake, false, "gourdlet");
    EXPECT_EQ(running(), 2);
    Actions::release("bulb");
    EXPECT_EQ(running(), 1);
    Actions::stopAll();
    EXPECT_EQ(running(), 0);
    EXPECT_TRUE(noChildrenLeft());

    // Nothing left to end: no effect, no crash.
    Actions::perform(keepAwake, false, "handle");
    Actions::release("handle");
    Actions::stopAll();
}

TEST_F(KeepAwake, AHoldThatEndedIsNotCountedAsHeld)
{
    Actions::perform(keepAwake, true, "handle");
    ASSERT_TRUE(startedCount(1));
    kill(pid_t(started()[0]), SIGKILL);
    // Noticed and reaped on its own, before anyone asks.
    EXPECT_TRUE(waitUntil([] { return noChildrenLeft(); }));

    Actions::perform(keepAwake, true, "handle");
    ASSERT_TRUE(startedCount(2));
    EXPECT_EQ(running(), 1);
}

TEST_F(KeepAwake, AnInhibitorThatFailsAtOnceIsTriedAgainOnTheNextSwitch)
{
    // What systemd-inhibit does without logind.
    writeScript(bin + "/systemd-inhibit",
                "touch '" + holds.toUtf8() + "'/$$.args\necho 'Failed to inhibit' >&2\nexit 1\n");
    Actions::perform(keepAwake, true, "handle");
    ASSERT_TRUE(startedCount(1));
    EXPECT_TRUE(waitUntil([] { return noChildrenLeft(); }));
    Actions::resume(keepAwake, "handle");
    EXPECT_TRUE(startedCount(2));
}

TEST_F(KeepAwake, MissingInhibitorStartsNothing)
{
    QFile::remove(bin + "/systemd-inhibit");
    setenv("PATH", bin.toUtf8(), 1);
    Actions::perform(keepAwake, true, "handle");
    Actions::resume(keepAwake, "handle");
    Actions::perform(keepAwake, false, "handle");
    EXPECT_TRUE(noChildrenLeft());
}

TEST_F(KeepAwake, ResumeHoldsOnlyForKeepAwakeActions)
{
    for (ActionKind kind : ActionKind::allCases()) {
        if (kind != ActionKind::keepAwake)
            Actions::resume(action(kind, "x", "y"), "gourdlet");
    }
    Actions::waitForQueue();
    // A hold would have started within a moment.
    EXPECT_TRUE(holdsFor([&] { return started().isEmpty(); }, 300));
    Actions::resume(keepAwake, "gourdlet");
    EXPECT_TRUE(startedCount(1));
}

TEST_F(KeepAwake, DryRunHoldsNothingButStillReleases)
{
    Actions::perform(keepAwake, true, "handle");
    ASSERT_TRUE(startedCount(1));
    Actions::setDryRun(true);
    Actions::perform(keepAwake, true, "bulb");
    Actions::resume(keepAwake, "gourdlet");
    // A hold in dry run would have started within a moment.
    EXPECT_TRUE(holdsFor([&] { return started().size() == 1; }, 300));

    Actions::release("handle");
    EXPECT_EQ(running(), 0);
}

// Runs in a copy of the test program started by EndsWhenTheAppIsKilled.
TEST_F(KeepAwake, HolderRole)
{
    const QByteArray ready = qgetenv("GLOWHOOK_HOLDER_READY");
    if (ready.isEmpty())
        GTEST_SKIP() << "only run as the helper of EndsWhenTheAppIsKilled";
    Actions::perform(keepAwake, true, "handle");
    QFile(QString::fromUtf8(ready)).open(QIODevice::WriteOnly);
    for (;;)
        QThread::sleep(1);
}

TEST_F(KeepAwake, EndsWhenTheAppIsKilled)
{
    const QString ready = holds + "/ready";
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GLOWHOOK_HOLDER_READY", ready);
    env.insert("GLOWHOOK_HOLDER_HOLDS", holds);
    app.setProcessEnvironment(env);
    app.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KeepAwake.HolderRole"});
    ASSERT_TRUE(app.waitForStarted());
    const bool holding = waitUntil([&] { return QFile::exists(ready) && !started().isEmpty(); });
    const qint64 hold = holding ? started()[0] : 0;
    const bool aliveBefore = holding && alive(hold);
    kill(pid_t(app.processId()), SIGKILL);
    app.waitForFinished();
    ASSERT_TRUE(holding);
    EXPECT_TRUE(aliveBefore);
    // tail looks at the pid it watches once a second.
    EXPECT_TRUE(waitUntil([&] { return !alive(hold); }, 5000));
}

} // namespace
