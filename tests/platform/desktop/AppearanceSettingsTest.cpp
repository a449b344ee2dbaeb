// Which program opens the desktop's appearance settings: the running desktop's own, else any
// one installed; none when none is.
#include "platform/desktop/AppearanceSettings.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// PATH and XDG_CURRENT_DESKTOP as the test sets them, put back afterwards.
class Environment : public testing::Test {
protected:
    // PATH is narrowed to one freshly emptied folder, so programs installed on the machine or left
    // by an earlier run cannot influence which command is chosen.
    void SetUp() override
    {
        savedPath = qgetenv("PATH");
        savedDesktop = qgetenv("XDG_CURRENT_DESKTOP");
        bin = TestSupport::tempDir("appearance-bin");
        QDir(bin).removeRecursively();
        QDir().mkpath(bin);
        setenv("PATH", bin.toUtf8().constData(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", savedPath.constData(), 1);
        // qgetenv returns a null array for an unset variable; unsetting it again keeps "absent"
        // distinct from "empty".
        if (savedDesktop.isNull())
            unsetenv("XDG_CURRENT_DESKTOP");
        else
            setenv("XDG_CURRENT_DESKTOP", savedDesktop.constData(), 1);
    }
    void install(const QString& name)
    {
        QFile f(bin + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        // The execute permission is what makes the stub count as a program. Closing it first
        // matters too: Linux refuses to run a file still open for writing.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    QByteArray savedPath;
    QByteArray savedDesktop;
    QString bin;
};

} // namespace

using AppearanceSettingsTest = Environment;

TEST_F(AppearanceSettingsTest, TheRunningDesktopsOwnFirst)
{
    setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    EXPECT_TRUE(AppearanceSettings::command().empty());
    std::string error;
    EXPECT_FALSE(AppearanceSettings::open(&error));
    EXPECT_FALSE(error.empty());

    install("xfce4-appearance-settings");
    // GNOME is running, but the Xfce program is the only one installed, so it is the fallback.
    EXPECT_EQ(AppearanceSettings::command(), std::vector<std::string>{"xfce4-appearance-settings"});
    install("gnome-control-center");
    EXPECT_EQ(AppearanceSettings::command(),
              (std::vector<std::string>{"gnome-control-center", "background"}));
    setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
    EXPECT_EQ(AppearanceSettings::command(), std::vector<std::string>{"xfce4-appearance-settings"});
    // Really starts the stub, whose /bin/sh line is an absolute path and works despite the
    // narrowed PATH.
    EXPECT_TRUE(AppearanceSettings::open(&error)) << error;
}
