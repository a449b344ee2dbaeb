// Keep-awake holds with a stand-in systemd-inhibit (no logind here): one hold per lamp, ended on
// switch-off, release and stopAll, none in dry run, gone when the app is killed.
#include "ActionsFixture.h"

#include <QProcess>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
                                        "-s",
                                        "0.1",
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

TEST_F(KeepAwake, AHoldThatCannotBeTakenIsLoggedAndReported)
{
    struct Case {
        const char* what;
        QByteArray standIn; // empty: no systemd-inhibit at all
        const char* reason;
    };
    const Case cases[] = {
        {"no system bus",
         "echo 'Failed to connect to bus: No such file or directory' >&2\nexit 1\n",
         "systemd-inhibit ended at once: Failed to connect to bus: No such file or directory"},
        {"refused", "echo 'Failed to inhibit: Access denied' >&2\nexit 1\n",
         "systemd-inhibit ended at once: Failed to inhibit: Access denied"},
        {"silent", "exit 3\n", "systemd-inhibit ended at once: exited with status 3"},
        {"missing", "", "systemd-inhibit: program not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.standIn.isEmpty()) {
            QFile::remove(bin + "/systemd-inhibit");
            setenv("PATH", bin.toUtf8(), 1);
        } else {
            writeScript(bin + "/systemd-inhibit", c.standIn);
        }
        QStringList failed;
        bool onMain = false;
        Actions::setOnHoldFailed([&](const QString& id) {
            failed << id;
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        });

        testing::internal::CaptureStderr();
        Actions::perform(keepAwake, true, "handle");
        // Told after the switch, never inside it.
        EXPECT_TRUE(failed.isEmpty());
        const bool told = waitUntil([&] { return !failed.isEmpty(); });
        // A second report would come within a moment.
        holdsFor([&] { return failed.size() <= 1; }, 100);
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        ASSERT_TRUE(told);
        EXPECT_EQ(failed, QStringList{"handle"});
        EXPECT_TRUE(onMain);
        // One line of ours with the reason, nothing raw from the inhibitor.
        EXPECT_EQ(log.trimmed(), QString("Glowhook keep-awake error: %1; the computer is not "
                                         "kept awake")
                                     .arg(c.reason))
            << log.toStdString();
        EXPECT_TRUE(noChildrenLeft());
    }
}

TEST_F(KeepAwake, AHoldThatLastsIsNotAFailure)
{
    bool failed = false;
    Actions::setOnHoldFailed([&](const QString&) { failed = true; });
    Actions::perform(keepAwake, true, "handle");
    ASSERT_TRUE(startedCount(1));
    // Past its first second a hold has been taken.
    EXPECT_TRUE(holdsFor([&] { return !failed; }, 1200));
    // Ending later (someone ended it) is not a hold that could not be taken.
    kill(pid_t(started()[0]), SIGTERM);
    EXPECT_TRUE(waitUntil([] { return noChildrenLeft(); }));
    EXPECT_TRUE(holdsFor([&] { return !failed; }, 100));
    Actions::perform(keepAwake, false, "handle");
    EXPECT_FALSE(failed);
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

TEST_F(KeepAwake, EndsWhenTheAppDiesAndIsNeverReaped)
{
    // Started by hand, so nothing reaps the killed app behind the test's back: a dead process
    // whose parent has not reaped it still answers tail's check of its pid.
    const QString ready = holds + "/ready";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back("GLOWHOOK_HOLDER_READY=" + ready.toStdString());
    env.push_back("GLOWHOOK_HOLDER_HOLDS=" + holds.toStdString());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::string filter = "--gtest_filter=KeepAwake.HolderRole";
    char* argv[] = {program.data(), filter.data(), nullptr};
    const pid_t app = fork();
    if (app == 0) {
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    ASSERT_GT(app, 0);
    const bool holding = waitUntil([&] { return QFile::exists(ready) && !started().isEmpty(); });
    const qint64 hold = holding ? started()[0] : 0;
    kill(app, SIGKILL);
    const bool ended = holding && waitUntil([&] { return !alive(hold); }, 5000);
    const bool unreaped = !alive(app) && QFile::exists(QString("/proc/%1").arg(app));
    waitpid(app, nullptr, 0);
    ASSERT_TRUE(holding);
    EXPECT_TRUE(unreaped);
    EXPECT_TRUE(ended);
}

} // namespace
