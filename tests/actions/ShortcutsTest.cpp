// Shortcuts are the executables in the user's shortcuts folder: listed sorted, run directly
// (never through a shell) after any kind's step, and names that could leave the folder refused.
#include "ActionsFixture.h"

using namespace ActionsTesting;

namespace {

class Shortcuts : public ActionsTest {
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        folder = Actions::shortcutsFolder();
        log = dir("shortcut-log") + "/runs";
    }

    // A Shortcut that logs its name and every argument it got, one line per run.
    void addShortcut(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        writeScript(path, "printf '%s' \"$(basename \"$0\")\" >> '" + log.toUtf8() +
                              "'\nfor a in \"$@\"; do printf ' [%s]' \"$a\" >> '" + log.toUtf8() +
                              "'; done\necho >> '" + log.toUtf8() + "'\n");
    }

    QList<QByteArray> runs() const
    {
        QList<QByteArray> lines = readFile(log).split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    static LampAction withShortcuts(ActionKind kind, const QString& on, const QString& off)
    {
        LampAction act;
        act.kind = kind;
        act.shortcutOn = on;
        act.shortcutOff = off;
        return act;
    }

    QString folder;
    QString log;
};

TEST_F(Shortcuts, ListsExecutableFilesSorted)
{
    EXPECT_TRUE(Actions::listShortcuts().isEmpty()); // no folder yet

    for (const char* name : {"b-run", "A upper", "Zed", "中文", ".hidden"})
        addShortcut(folder + "/" + name);
    QFile plain(folder + "/plain text");
    plain.open(QIODevice::WriteOnly);
    plain.close();
    QDir(folder).mkdir("a folder");
    QFile::link(folder + "/Zed", folder + "/link to Zed");
    QFile::link(folder + "/nowhere", folder + "/dangling");

    const QStringList expected = {"A upper", "Zed", "b-run", "link to Zed", "中文"};
    EXPECT_EQ(Actions::listShortcuts(), expected);
}

TEST_F(Shortcuts, RunByExecWithNoShellAndNoArguments)
{
    const QString name = "say \"hi\"; exit 1 `id` $(id) *";
    addShortcut(folder + "/" + name);
    Actions::perform(withShortcuts(ActionKind::none, name, {}), true, "gourdlet");
    ASSERT_TRUE(waitUntil([&] { return !runs().isEmpty(); }));
    EXPECT_EQ(runs(), QList<QByteArray>{name.toUtf8()});
}

TEST_F(Shortcuts, TheShortcutOfTheNewStateRunsAfterEveryKind)
{
    addShortcut(folder + "/on");
    addShortcut(folder + "/off");
    Actions::perform(withShortcuts(ActionKind::none, "on", "off"), true, "bulb");
    ASSERT_TRUE(waitUntil([&] { return runs().size() == 1; }));
    Actions::perform(withShortcuts(ActionKind::shell, "on", "off"), false, "bulb");
    ASSERT_TRUE(waitUntil([&] { return runs().size() == 2; }));
    const QList<QByteArray> expected = {"on", "off"};
    EXPECT_EQ(runs(), expected);
}

TEST_F(Shortcuts, NamesThatCouldLeaveTheFolderAreRefused)
{
    addShortcut(folder + "/../escape");
    addShortcut(folder + "/.hidden");
    addShortcut(folder + "/sub/inner");
    addShortcut(folder + "/fine");
    for (const char* name : {"../escape", ".hidden", "sub/inner", "/bin/true", "."})
        Actions::perform(withShortcuts(ActionKind::none, name, {}), true, "handle");
    // The queue runs in order: once the last one has run, the refused ones would have too.
    Actions::perform(withShortcuts(ActionKind::none, "fine", {}), true, "handle");
    ASSERT_TRUE(waitUntil([&] { return !runs().isEmpty(); }));
    Actions::waitForQueue();
    // A refused one that ran anyway would have written within a moment.
    EXPECT_TRUE(holdsFor([&] { return runs() == QList<QByteArray>{"fine"}; }, 300));
}

TEST_F(Shortcuts, DryRunRunsNone)
{
    addShortcut(folder + "/on");
    Actions::setDryRun(true);
    Actions::perform(withShortcuts(ActionKind::none, "on", {}), true, "gourdlet");
    Actions::waitForQueue();
    // One that ran anyway would have written within a moment.
    EXPECT_TRUE(holdsFor([&] { return runs().isEmpty(); }, 300));
}

TEST_F(Shortcuts, AMissingShortcutIsDropped)
{
    Actions::perform(withShortcuts(ActionKind::none, "not there", {}), true, "gourdlet");
    Actions::waitForQueue();
    EXPECT_TRUE(noChildrenLeft());
}

} // namespace
