// Desktop entries: the desktop-file id from where the file lies, and its window class.
#include "platform/desktop/DesktopEntry.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Writes small desktop entries into user and system data folders and checks what DesktopEntry
// makes of them: the id derived from the path, the way back from an id to a file, the list of
// installed applications, and launching. Which folders count is decided by XDG_DATA_HOME and
// XDG_DATA_DIRS, so the tests point the latter at folders of their own and restore it afterwards.
// The user's folder is shared between the tests, and one that lists its content must empty it
// first.
QString writeEntry(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

// The least an application entry needs. It ends with a newline, so tests can append further keys
// to the same group.
const QByteArray app = "[Desktop Entry]\nType=Application\nName=App\nExec=true\n";

TEST(DesktopEntry, IdIsThePathBelowAnApplicationsFolderWithDashes)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString other = TestSupport::tempDir("elsewhere");
    const QByteArray savedDataDirs = qgetenv("XDG_DATA_DIRS");
    // The case table asks for the folder "system" again by name and relies on getting the same
    // path as here.
    setenv("XDG_DATA_DIRS", (TestSupport::tempDir("system") + ":/usr/share").toUtf8(), 1);
    // The part below an applications folder becomes the id, with slashes turned into dashes:
    // vendor/sub/tool.desktop gives vendor-sub-tool.desktop. The folder applications-not only
    // begins with the right word and must not count, so there, as for the loose file, just the
    // file name is left.
    const std::pair<QString, std::string> cases[] = {
        {data + "/applications/org.example.App.desktop", "org.example.App.desktop"},
        {data + "/applications/kde4/konsole.desktop", "kde4-konsole.desktop"},
        {TestSupport::tempDir("system") + "/applications/vendor/sub/tool.desktop",
         "vendor-sub-tool.desktop"},
        {other + "/applications-not/x.desktop", "x.desktop"},
        {other + "/loose.desktop", "loose.desktop"},
    };
    for (const auto& [path, id] : cases) {
        writeEntry(path, app);
        const auto entry = DesktopEntry::read(path.toStdString());
        ASSERT_TRUE(entry) << path.toStdString();
        EXPECT_EQ(entry->id, id) << path.toStdString();
        EXPECT_EQ(entry->startupWMClass, "");
    }
    // A null array means the variable was not set at all, which differs from set but empty, so it
    // is removed again instead of being set to nothing.
    if (savedDataDirs.isNull())
        unsetenv("XDG_DATA_DIRS");
    else
        setenv("XDG_DATA_DIRS", savedDataDirs.constData(), 1);
}

TEST(DesktopEntry, ReadsTheWindowClassAndRefusesWhatIsNoApplication)
{
    const QString dir = TestSupport::tempDir("entries");
    const auto entry = DesktopEntry::read(
        writeEntry(dir + "/a.desktop", app + "StartupWMClass=Firefox\n").toStdString());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->startupWMClass, "Firefox");

    // The first text has no entry group; the second is a well-formed entry of another type.
    // Launching has to refuse both as reading does, and say why.
    for (const QByteArray& text :
         {QByteArray("not an entry\n"), QByteArray("[Desktop Entry]\nType=Link\nURL=x\n")}) {
        const std::string path = writeEntry(dir + "/bad.desktop", text).toStdString();
        EXPECT_FALSE(DesktopEntry::read(path));
        std::string error;
        EXPECT_FALSE(DesktopEntry::launch(path, &error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(DesktopEntry::read((dir + "/missing.desktop").toStdString()));
}

// XDG_DATA_DIRS set to one folder of the test's own for as long as it lives.
struct SystemFolder {
    SystemFolder()
        : saved(qgetenv("XDG_DATA_DIRS"))
        , path(TestSupport::tempDir("system-data"))
    {
        // The folder name is the same for each user of this struct, so entries left by an earlier
        // test are cleared away first.
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        setenv("XDG_DATA_DIRS", path.toUtf8().constData(), 1);
    }
    // Puts the old value back even when a failed assertion leaves the test early.
    ~SystemFolder()
    {
        if (saved.isNull())
            unsetenv("XDG_DATA_DIRS");
        else
            setenv("XDG_DATA_DIRS", saved.constData(), 1);
    }
    QByteArray saved;
    QString path;
};

TEST(DesktopEntry, InstalledAppsAreTheOnesMenusShowOnePerId)
{
    SystemFolder system;
    const QString user = qEnvironmentVariable("XDG_DATA_HOME") + "/applications/";
    // The id test above leaves its entries in this folder, and they would turn up in the list.
    QDir(user).removeRecursively();
    const QString sys = system.path + "/applications/";
    writeEntry(user + "org.example.Shown.desktop",
               app + "Name[zh_CN]=显示\nIcon=org.example.shown\n");
    writeEntry(user + "org.example.NoDisplay.desktop", app + "NoDisplay=true\n");
    // A hidden entry in the user's folder takes the system's one away too.
    writeEntry(user + "org.example.Gone.desktop", app + "Hidden=true\n");
    writeEntry(sys + "org.example.Gone.desktop", app);
    // The same id in both folders with different names, so that the list shows which copy won.
    writeEntry(sys + "org.example.Both.desktop",
               "[Desktop Entry]\nType=Application\nName=System copy\nExec=true\n");
    writeEntry(user + "org.example.Both.desktop",
               "[Desktop Entry]\nType=Application\nName=User copy\nExec=true\n");
    writeEntry(sys + "vendor/tool.desktop",
               "[Desktop Entry]\nType=Application\nName=Tool\nExec=true\n");
    writeEntry(sys + "link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=x\n");

    std::vector<std::pair<std::string, std::string>> listed;
    for (const DesktopEntry::App& a : DesktopEntry::installed("en"))
        listed.emplace_back(a.id, a.name);
    // NoDisplay, the hidden entry and the link are absent, and the id present twice appears once
    // with the user's copy. The order follows the names App, Tool, User copy; by id it would be a
    // different one.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"org.example.Shown.desktop", "App"},
        {"vendor-tool.desktop", "Tool"},
        {"org.example.Both.desktop", "User copy"},
    };
    EXPECT_EQ(listed, expected);

    // The same entry that was listed as App for "en" now gives its translated name.
    const auto zh = DesktopEntry::find("org.example.Shown.desktop", "zh_CN");
    ASSERT_TRUE(zh);
    EXPECT_EQ(zh->name, "显示");
    EXPECT_EQ(zh->icon, "org.example.shown");
    // The dash does not say whether it was a slash, so the id has to be matched with the file in
    // the vendor subfolder.
    EXPECT_EQ(DesktopEntry::resolve("vendor-tool.desktop"),
              (sys + "vendor/tool.desktop").toStdString());
    EXPECT_EQ(DesktopEntry::resolve("org.example.Both.desktop"),
              (user + "org.example.Both.desktop").toStdString());
    EXPECT_EQ(DesktopEntry::resolve("nothing.desktop"), "");
    // An absolute path comes back as it is, although no such file exists.
    EXPECT_EQ(DesktopEntry::resolve("/any/path.desktop"), "/any/path.desktop");
    EXPECT_FALSE(DesktopEntry::find("nothing.desktop", "en"));
}

TEST(DesktopEntry, AnIdLaunchesItsEntry)
{
    SystemFolder system;
    const QString marker = TestSupport::tempDir("launch") + "/ran";
    writeEntry(system.path + "/applications/org.example.Mark.desktop",
               "[Desktop Entry]\nType=Application\nName=Mark\nExec=touch " + marker.toUtf8() +
                   "\n");
    // read() takes an id as well as a path, and so does launch() below.
    const auto entry = DesktopEntry::read("org.example.Mark.desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, "org.example.Mark.desktop");
    std::string error;
    ASSERT_TRUE(DesktopEntry::launch("org.example.Mark.desktop", &error)) << error;
    // The launched touch runs on its own time; this waits up to 100 times 50 ms, 5 seconds.
    for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_FALSE(DesktopEntry::launch("nothing.desktop", &error));
    EXPECT_NE(error.find("no application has this id"), std::string::npos) << error;
}

} // namespace
