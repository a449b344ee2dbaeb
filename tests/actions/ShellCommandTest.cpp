// Shell commands run in the user's login shell, the command text handed over as one argument.
#include "ActionsFixture.h"

using namespace ActionsTesting;

namespace {

class ShellCommand : public ActionsTest {
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        log = dir("shell-log") + "/args";
        // A login shell stand-in that records its arguments, one run per block.
        writeScript(bin + "/recording-shell",
                    "for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done >> '" + log.toUtf8() +
                        "'\necho --- >> '" + log.toUtf8() + "'\n");
        setenv("SHELL", (bin + "/recording-shell").toUtf8(), 1);
    }

    QString log;
};

TEST_F(ShellCommand, CommandTextIsOneArgumentAfterDashLc)
{
    const QString command = "echo \"two words\" 'single' $HOME; ls | wc -l\nsecond line";
    Actions::perform(action(ActionKind::shell, command, {}), true, "gourdlet");
    ASSERT_TRUE(waitUntil([&] { return readFile(log).endsWith("---\n"); }));
    EXPECT_EQ(readFile(log), "<-lc>\n<" + command.toUtf8() + ">\n---\n");
}

TEST_F(ShellCommand, OffRunsTheOffCommandAndAnEmptyOneNothing)
{
    Actions::perform(action(ActionKind::shell, "on command", {}), false, "bulb");
    Actions::perform(action(ActionKind::shell, "on command", "off command"), false, "bulb");
    ASSERT_TRUE(waitUntil([&] { return readFile(log).endsWith("---\n"); }));
    Actions::waitForQueue();
    // A second shell started by the queue would have written within a moment.
    const QByteArray once = "<-lc>\n<off command>\n---\n";
    EXPECT_TRUE(holdsFor([&] { return readFile(log) == once; }, 300)) << readFile(log).data();

    Actions::perform(action(ActionKind::shell, {}, "off"), true, "bulb");
    Actions::waitForQueue();
    EXPECT_TRUE(holdsFor([&] { return readFile(log) == once; }, 300)) << readFile(log).data();
}

TEST_F(ShellCommand, RealShellSeesTheQuotingAsTyped)
{
    const QString out = dir("shell-out") + "/out";
    for (const char* shell : {"/bin/sh", "/no/such/shell"}) {
        // A shell that does not exist falls back to the one in the password database.
        setenv("SHELL", shell, 1);
        QFile::remove(out);
        Actions::perform(
            action(ActionKind::shell, "printf '%s|' \"a  b\" 'c$d' \"$((1+2))\" > '" + out + "'"),
            true, "handle");
        EXPECT_TRUE(waitUntil([&] { return !readFile(out).isEmpty(); })) << shell;
        EXPECT_EQ(readFile(out), "a  b|c$d|3|") << shell;
    }
}

TEST_F(ShellCommand, CommandsAreNotOurChildrenAndDryRunStartsNone)
{
    setenv("SHELL", "/bin/sh", 1);
    Actions::perform(action(ActionKind::shell, "sleep 1"), true, "gourdlet");
    Actions::waitForQueue();
    EXPECT_TRUE(noChildrenLeft());

    setenv("SHELL", (bin + "/recording-shell").toUtf8(), 1);
    Actions::setDryRun(true);
    Actions::perform(action(ActionKind::shell, "x", "y"), true, "gourdlet");
    Actions::perform(action(ActionKind::shell, "x", "y"), false, "gourdlet");
    Actions::waitForQueue();
    // A shell started by the queue would have written within a moment.
    EXPECT_TRUE(holdsFor([&] { return readFile(log).isEmpty(); }, 300));
}

} // namespace
