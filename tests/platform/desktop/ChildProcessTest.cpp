// Starting programs without a shell: arguments arrive as given, detached programs are not our
// children, held ones end with their whole process group and nothing is left unreaped.
#include "platform/desktop/ChildProcess.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts small shell scripts through ChildProcess and HeldProcess and judges them by what they
// leave behind: text in a file, an entry in /proc, or a child still to be waited for. Scripts
// finish their output with a line "end", which waitForFile takes as the sign that the text is
// complete. Most tests close with noChildrenLeft, which looks at the whole test process, so a
// child left over by one test would also fail later ones.
QString writeScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Polls until the closing "end" line is there, since the file exists before the script has
// finished writing it. On a timeout the partial text is dropped and an empty array returned.
QByteArray waitForFile(const QString& path)
{
    QByteArray text;
    TestSupport::waitUntil([&] {
        QFile file(path);
        text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return text.endsWith("end\n");
    });
    return text.endsWith("end\n") ? text : QByteArray();
}

// Running, as opposed to gone or a zombie waiting for whoever adopted it.
bool alive(pid_t pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state letter follows the program name, which stands in parentheses and may itself
    // contain one. Searching from the end finds the real closing one; adding 2 steps over it and
    // the blank, so "12 (a) b) S" gives S.
    const int afterName = text.lastIndexOf(')');
    return afterName > 0 && text.mid(afterName + 2, 1) != "Z";
}

// For processes that are not our children: whoever adopted them reaps them at a moment this test
// cannot set, so one look would be too early.
bool goneWithin(pid_t pid, int ms)
{
    return TestSupport::waitUntil([pid] { return !alive(pid); }, ms);
}

// No child of ours is left, running or as a zombie.
bool noChildrenLeft()
{
    // With WNOHANG a child that still runs makes waitid return 0, so only the failure with ECHILD
    // proves that there is none at all.
    siginfo_t info{};
    // WNOWAIT: looking must not reap what the code under test should have reaped.
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
}

TEST(ChildProcess, DetachedProgramGetsItsArgumentsVerbatimAndIsNotOurChild)
{
    const QString dir = TestSupport::tempDir("detached");
    const QString out = dir + "/out";
    // Prints each argument in brackets on its own line, so that an empty or split one is visible,
    // then the parent's pid and the end mark.
    const QString script =
        writeScript(dir + "/show args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" +
                                            out.toUtf8() + "'\necho $PPID >> '" + out.toUtf8() +
                                            "'\necho end >> '" + out.toUtf8() + "'\n");
    std::string error;
    ASSERT_TRUE(ChildProcess::startDetached(
        {script.toStdString(), "two words", "$HOME", "'quoted'; rm -rf x", ""}, &error))
        << error;
    const QByteArray text = waitForFile(out);
    const QList<QByteArray> lines = text.split('\n');
    // Four arguments, the parent's pid and "end" make six lines, and the final newline adds an
    // empty seventh; the check keeps the indexing below in range.
    ASSERT_GE(lines.size(), 6) << text.constData();
    EXPECT_EQ(lines[0], "[two words]");
    EXPECT_EQ(lines[1], "[$HOME]");
    EXPECT_EQ(lines[2], "['quoted'; rm -rf x]");
    EXPECT_EQ(lines[3], "[]");
    // The fifth line is the script's $PPID: a detached program must have some other parent than
    // this process.
    EXPECT_NE(lines[4].toInt(), getpid());
    EXPECT_TRUE(noChildrenLeft());
}

TEST(ChildProcess, ProgramsThatCannotStartAreReported)
{
    const QString dir = TestSupport::tempDir("unstartable");
    QFile plain(dir + "/not-executable");
    plain.open(QIODevice::WriteOnly);
    plain.close();
    QFile broken(dir + "/bad-interpreter");
    broken.open(QIODevice::WriteOnly);
    broken.write("#!/no/such/interpreter\n");
    broken.close();

    // Four ways to fail: a name not found in PATH, a path that does not exist, a file without the
    // execute bit, and a script whose interpreter is missing, which only shows when the program is
    // executed.
    for (const QString& program : {QString("no-such-program-anywhere"), dir + "/missing",
                                   dir + "/not-executable", dir + "/bad-interpreter"}) {
        std::string error;
        const std::string name = program.toStdString();
        EXPECT_FALSE(ChildProcess::startDetached({name}, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_FALSE(HeldProcess::start({name}, &error)) << name;
    }
    EXPECT_TRUE(noChildrenLeft());
}

TEST(ChildProcess, RunWaitsForTheExitStatusAndKillsWhatOverstays)
{
    EXPECT_EQ(ChildProcess::run({"sh", "-c", "exit 3"}, 5000), 3);
    std::string error;
    // The sleep would take 30 seconds, so -1 can only come from the limit; an exit status lies
    // between 0 and 255 and cannot be mistaken for it.
    EXPECT_EQ(ChildProcess::run({"sleep", "30"}, 100, &error), -1);
    EXPECT_NE(error.find("no answer"), std::string::npos) << error;
    EXPECT_TRUE(noChildrenLeft());
}

TEST(ChildProcess, DetachedProgramSeesExtraEnvironment)
{
    const QString out = TestSupport::tempDir("env") + "/out";
    // With sh -c the first argument after the command text becomes $0, here the output path.
    // printf repeats its format for each operand, which puts "end" on a line of its own.
    ASSERT_TRUE(ChildProcess::startDetached(
        {"sh", "-c", "printf '%s\\n' \"$GLOWHOOK_EXTRA\" end > \"$0\"", out.toStdString()}, nullptr,
        {"GLOWHOOK_EXTRA=set here"}));
    EXPECT_EQ(waitForFile(out), "set here\nend\n");
}

TEST(HeldProcess, TerminateEndsTheWholeGroupAndReaps)
{
    const QString dir = TestSupport::tempDir("held");
    const QString pidFile = dir + "/pids";
    // A leader that starts a helper of its own, as systemd-inhibit starts tail.
    const QString script =
        writeScript(dir + "/leader", "sleep 30 &\necho $! > '" + pidFile.toUtf8() +
                                         "'\necho end >> '" + pidFile.toUtf8() + "'\nwait\n");
    std::unique_ptr<HeldProcess> held = HeldProcess::start({script.toStdString()});
    ASSERT_TRUE(held);
    const pid_t helper = waitForFile(pidFile).split('\n').first().toInt();
    // A timeout or garbled text turns into 0 above, and 0 is no helper's pid.
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(held->running());

    held->terminate();
    EXPECT_FALSE(held->running());
    EXPECT_FALSE(alive(held->pid()));
    // The helper was the leader's child, not ours, so its end may show a little later than the
    // leader's.
    EXPECT_TRUE(goneWithin(helper, 2000));
    EXPECT_TRUE(noChildrenLeft());
}

TEST(HeldProcess, AProcessThatIgnoresTerminationIsKilled)
{
    const QString ready = TestSupport::tempDir("stubborn") + "/ready";
    // An ignored signal stays ignored in programs the shell starts, so the short sleeps survive
    // the termination as well and the loop goes on until it is killed.
    std::unique_ptr<HeldProcess> held = HeldProcess::start(
        {"sh", "-c",
         ("trap '' TERM; echo end > '" + ready + "'; while :; do sleep 0.05; done").toStdString()});
    ASSERT_TRUE(held);
    // Terminated only once it ignores termination.
    ASSERT_EQ(waitForFile(ready), "end\n");
    held->terminate();
    EXPECT_FALSE(held->running());
    EXPECT_TRUE(noChildrenLeft());
}

TEST(HeldProcess, ExitingByItselfIsNoticedAndReaped)
{
    std::unique_ptr<HeldProcess> held = HeldProcess::start({"sh", "-c", "sleep 0.1"});
    ASSERT_TRUE(held);
    bool told = false;
    // The 0.1 second sleep leaves time to set the handler before the exit it should report.
    held->setOnExit([&] { told = true; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return told; }));
    EXPECT_FALSE(held->running());
    EXPECT_TRUE(noChildrenLeft());
}

TEST(HeldProcess, DestroyingItEndsIt)
{
    // Kept outside the block because the object that knows the pid is destroyed before the check.
    pid_t pid = 0;
    {
        std::unique_ptr<HeldProcess> held = HeldProcess::start({"sleep", "30"});
        ASSERT_TRUE(held);
        pid = held->pid();
    }
    EXPECT_FALSE(alive(pid));
    EXPECT_TRUE(noChildrenLeft());
}

} // namespace
