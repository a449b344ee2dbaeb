// Desktop entries: the desktop-file id from where the file lies, and its window class.
#include "platform/desktop/DesktopEntry.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QString writeEntry(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

const QByteArray app = "[Desktop Entry]\nType=Application\nName=App\nExec=true\n";

TEST(DesktopEntry, IdIsThePathBelowAnApplicationsFolderWithDashes)
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString other = TestSupport::tempDir("elsewhere");
    const QByteArray savedDataDirs = qgetenv("XDG_DATA_DIRS");
    setenv("XDG_DATA_DIRS", (TestSupport::tempDir("system") + ":/usr/share").toUtf8(), 1);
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

} // namespace
