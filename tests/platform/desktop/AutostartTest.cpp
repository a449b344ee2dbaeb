// The login item: the XDG autostart entry written, read back and removed, with the program's
// path quoted so that the desktop's own launcher runs exactly that program.
#include "platform/desktop/Autostart.h"
#include "platform/desktop/DesktopEntry.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Exercises the login item from two sides: the text functions that quote a path for Exec and split
// it again, and the operations that enable, query and disable an entry on disk. The file tests
// share one entry name under XDG_CONFIG_HOME, so each has to leave the autostart folder usable for
// the next. The last test hands the written entry to DesktopEntry::launch and lets the started
// script report its own path, which checks the quoting against a launcher and not just against
// splitExec.
const char* const file = "glowhook-test.desktop";

// An unreadable file gives the same empty array as an empty one, so a missing entry shows up as
// failed contains() checks.
QByteArray readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Autostart, ExecQuotingOfAProgramPath)
{
    // Two rules mix here. A double quote, dollar, backtick or backslash is escaped inside double
    // quotes, while a percent sign is doubled with or without them: /opt/100%/g stays bare as
    // /opt/100%%/g, but the blank in /opt/50% off/g brings the quotes in as well.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/glowhook", "/usr/bin/glowhook"},
        {"/opt/My Apps/glowhook", R"("/opt/My Apps/glowhook")"},
        {R"(/opt/say "hi"/g)", R"("/opt/say \"hi\"/g")"},
        {"/opt/it's/g", R"("/opt/it's/g")"},
        {"/opt/$HOME/g", R"("/opt/\$HOME/g")"},
        {"/opt/`id`/g", R"("/opt/\`id\`/g")"},
        {"/opt/100%/g", "/opt/100%%/g"},
        {"/opt/50% off/g", R"("/opt/50%% off/g")"},
        {R"(/opt/back\slash/g)", R"("/opt/back\\slash/g")"},
        {"/opt/灯/g", "/opt/灯/g"},
        {"/opt/a;b|c&d/g", R"("/opt/a;b|c&d/g")"},
    };
    for (const auto& [program, exec] : cases) {
        EXPECT_EQ(Autostart::quoteArgument(program), exec) << program;
        const auto back = Autostart::splitExec(exec);
        ASSERT_TRUE(back) << exec;
        // Exactly one argument has to come back; a blank that lost its quotes would give two.
        EXPECT_EQ(*back, std::vector<std::string>{program}) << exec;
    }
    // The field code %f vanishes without leaving an empty argument behind, and 100%% shrinks to
    // 100%.
    EXPECT_EQ(*Autostart::splitExec(R"(prog "two words" %f 100%% x)"),
              (std::vector<std::string>{"prog", "two words", "100%", "x"}));
    EXPECT_FALSE(Autostart::splitExec(R"("unclosed)"));
}

TEST(Autostart, WrittenReadBackAndRemoved)
{
    EXPECT_FALSE(Autostart::isEnabled(file));
    EXPECT_FALSE(Autostart::command(file));
    const std::string program = R"(/opt/back\slash and "quotes" $x 100%/灯)";
    std::string error;
    ASSERT_TRUE(Autostart::enable(file, {program, "Glowhook", {{"zh", "Gourdlet灯"}}}, &error))
        << error;
    EXPECT_EQ(Autostart::path(file),
              qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/autostart/" + file);
    EXPECT_TRUE(Autostart::isEnabled(file));
    EXPECT_EQ(Autostart::command(file), std::vector<std::string>{program});
    // Followed through for one backslash: quoting the argument makes it two, and the key file's
    // own escaping makes it four.
    const QByteArray text = readAll(Autostart::path(file));
    // The key file escapes each backslash of the quoted value once more.
    EXPECT_TRUE(text.contains(R"(Exec="/opt/back\\\\slash and \\"quotes\\" \\$x 100%%/灯")"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Name[zh]=Gourdlet灯"));
    EXPECT_TRUE(text.contains("Type=Application"));

    ASSERT_TRUE(Autostart::disable(file, &error)) << error;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Autostart::path(file))));
    EXPECT_FALSE(Autostart::isEnabled(file));
    // The entry is already gone, and removing nothing still counts as success.
    EXPECT_TRUE(Autostart::disable(file, &error));
}

TEST(Autostart, SwitchedOffEntriesAndUnwritablePlaces)
{
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart";
    QDir().mkpath(folder);
    for (const char* extra : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
        // Opening for writing truncates, so the second round holds only its own switch-off key.
        QFile f(folder + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Desktop Entry]\nType=Application\nName=G\nExec=g\n") + extra);
        f.close();
        EXPECT_FALSE(Autostart::isEnabled(file)) << extra;
    }
    // Frees the path, because a plain file takes the folder's name below.
    QDir(folder).removeRecursively();

    std::string error;
    // The byte 0xFF occurs in no valid UTF-8 text.
    EXPECT_FALSE(Autostart::enable(file, {"/opt/\xff/g", "G", {}}, &error));
    EXPECT_NE(error.find("not UTF-8"), std::string::npos) << error;

    // A file where the folder should be.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(Autostart::enable(file, {"/usr/bin/g", "G", {}}, &error));
    EXPECT_FALSE(error.empty());
    // The next test enables an entry again and needs a folder at this path.
    blocker.remove();
}

TEST(Autostart, TheDesktopsLauncherRunsThatVeryProgram)
{
    // No '%': GIO looks the program up before it turns "%%" back into "%", so it refuses such
    // a path whatever the quoting.
    const QString dir = TestSupport::tempDir(R"(we ird "q" 'a' $x `y` back\slash 灯)");
    const QString marker = TestSupport::tempDir("marks") + "/ran";
    const QString program = dir + "/run me";
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Written aside and moved, so the mark is whole once it is there.
    script.write(QString("#!/bin/sh\necho \"$0\" > '%1.new' && mv '%1.new' '%1'\n")
                     .arg(marker)
                     .toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_TRUE(Autostart::enable(file, {QFile::encodeName(program).toStdString(), "G", {}}));
    std::string error;
    ASSERT_TRUE(DesktopEntry::launch(Autostart::path(file), &error)) << error;
    // The script runs on its own time: up to 100 waits of 50 ms, 5 seconds in all.
    for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
        QThread::msleep(50);
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(ran.readAll()).trimmed(), program);
    Autostart::disable(file);
}
