// The colour scheme against a GSettings keyfile backend in the test's own config folder, a
// schema folder without the interface schema, and a stand-in for Plasma's colour-scheme command.
#include "platform/desktop/ColorScheme.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// Checks how ColorScheme reads, writes and watches the dark setting over its different routes. The
// fixture shuts out the session bus and the desktop name, so the plain tests go to GSettings with
// the keyfile backend, where the written file can be inspected; the Plasma tests then set PATH and
// XDG_CURRENT_DESKTOP to steer the choice of route. Changes from outside are made by a separate
// gsettings process. The cases without a usable schema run in a child process that reports through
// its exit code, because the environment has to be in place before GLib first looks for schemas.
QString keyfilePath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/glib-2.0/settings/keyfile";
}

// A second call with the same path replaces the script, which is how the obedient Plasma command
// later turns into a refusing one.
QString writeScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n" + body);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class ColorSchemeTest : public testing::Test {
protected:
    // With another backend the tests would write to a different settings store, so a failure here
    // keeps the test body from running.
    void SetUp() override { ASSERT_EQ(qgetenv("GSETTINGS_BACKEND"), "keyfile"); }

    // No portal and no Plasma of the machine running the tests may answer.
    const TestSupport::ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    const TestSupport::ScopedEnv desktop{"XDG_CURRENT_DESKTOP", std::nullopt};
    // Set to the value it already has: two tests change PATH with setenv and do not put it back
    // themselves, so the variable needs a scoped holder.
    const TestSupport::ScopedEnv path{"PATH", qgetenv("PATH")};
};

TEST_F(ColorSchemeTest, WritesAndReadsTheInterfaceSetting)
{
    // Nothing has been written yet, and that reads as false; an empty optional is kept for a
    // setting that does not exist.
    EXPECT_EQ(ColorScheme::isDark(), false);

    EXPECT_EQ(ColorScheme::setDark(true), ColorScheme::Write::done);
    EXPECT_EQ(ColorScheme::isDark(), true);
    QFile keyfile(keyfilePath());
    ASSERT_TRUE(keyfile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(keyfile.readAll().contains("color-scheme='prefer-dark'"));
    // Closed so that the second look opens the file afresh and reads the rewritten text from its
    // start.
    keyfile.close();

    EXPECT_EQ(ColorScheme::setDark(false), ColorScheme::Write::done);
    EXPECT_EQ(ColorScheme::isDark(), false);
    ASSERT_TRUE(keyfile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(keyfile.readAll().contains("color-scheme='default'"));
}

// The keyfile backend rereads its file when the event loop hears it changed.
std::optional<bool> isDarkOnceSettled(bool expected)
{
    // The wait's own result is ignored: reading once more lets a failed expectation print the
    // value that was really there.
    TestSupport::waitUntil([&] { return ColorScheme::isDark() == expected; });
    return ColorScheme::isDark();
}

void setElsewhere(const char* value)
{
    // Runs as its own process, which inherits the backend and config folder from the environment
    // and so writes the same keyfile.
    ASSERT_EQ(QProcess::execute("gsettings",
                                {"set", "org.gnome.desktop.interface", "color-scheme", value}),
              0);
}

TEST_F(ColorSchemeTest, ReadsWhatAnotherProgramWrote)
{
    setElsewhere("prefer-dark");
    EXPECT_EQ(isDarkOnceSettled(true), true);
    // The third value of the setting: anything but prefer-dark has to read as not dark.
    setElsewhere("prefer-light");
    EXPECT_EQ(isDarkOnceSettled(false), false);
}

TEST_F(ColorSchemeTest, WatchSeesChangesMadeByAnotherProcess)
{
    // The watch stays for the whole process: its counter must outlive the test.
    static int calls = 0;
    ColorScheme::watch([] { ++calls; });
    const int before = calls;
    // Writes the opposite of the present value, because storing the same one again need not count
    // as a change.
    setElsewhere(ColorScheme::isDark() == true ? "default" : "prefer-dark");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return calls > before; }));
}

TEST_F(ColorSchemeTest, PlasmaCommandIsUsedWhereKdeRuns)
{
    const QString bin = TestSupport::tempDir("bin");
    const QString log = bin + "/calls";
    writeScript(bin + "/plasma-apply-colorscheme", "echo \"$@\" >> '" + log.toUtf8() + "'\n");
    // The test's folder goes in front, so its script is found before an installed command of that
    // name.
    setenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toUtf8(), 1);
    // The variable is a colon-separated list; KDE in second place must be recognised too.
    setenv("XDG_CURRENT_DESKTOP", "ubuntu:KDE", 1);
    QFile keyfile(keyfilePath());
    keyfile.open(QIODevice::ReadOnly);
    const QByteArray settingsBefore = keyfile.readAll();
    keyfile.close();

    EXPECT_EQ(ColorScheme::setDark(true), ColorScheme::Write::done);
    EXPECT_EQ(ColorScheme::setDark(false), ColorScheme::Write::done);
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    // One line per call, in order: dark asked for BreezeDark, light for BreezeLight, each as the
    // only argument.
    EXPECT_EQ(calls.readAll(), "BreezeDark\nBreezeLight\n");
    // GSettings was left alone.
    keyfile.open(QIODevice::ReadOnly);
    EXPECT_EQ(keyfile.readAll(), settingsBefore);

    writeScript(bin + "/plasma-apply-colorscheme", "echo refused >&2\nexit 1\n");
    std::string error;
    // A command that is there but refuses is a failure, not a reason to fall back to GSettings.
    EXPECT_EQ(ColorScheme::setDark(true, &error), ColorScheme::Write::failed);
    EXPECT_NE(error.find("status 1"), std::string::npos) << error;
}

TEST_F(ColorSchemeTest, KdeWithoutThePlasmaCommandFallsBackToGSettings)
{
    // Leaves out the folder with the script; the test relies on these two folders holding no
    // Plasma command either.
    setenv("PATH", "/usr/bin:/bin", 1);
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    EXPECT_EQ(ColorScheme::setDark(true), ColorScheme::Write::done);
    EXPECT_EQ(ColorScheme::isDark(), true);
    EXPECT_EQ(ColorScheme::setDark(false), ColorScheme::Write::done);
    EXPECT_EQ(ColorScheme::isDark(), false);
}

// GLib caches the schema folders per process: these run in a fresh copy of the test program.
class ColorSchemeWithoutSetting : public ColorSchemeTest {
protected:
    void SetUp() override
    {
        ColorSchemeTest::SetUp();
        // This style starts the test program anew for the child instead of only forking it with
        // GLib's state already loaded.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // An otherwise valid schema folder; `schemaXml` empty leaves it without any schema.
    static void useOnlySchemas(const QByteArray& schemaXml)
    {
        const QString dir = TestSupport::tempDir("schemas");
        if (!schemaXml.isEmpty()) {
            // Lives in the inner block so that it is flushed and closed before the compiler reads
            // the folder.
            QFile file(dir + "/org.gnome.desktop.interface.gschema.xml");
            file.open(QIODevice::WriteOnly);
            file.write(schemaXml);
        }
        // The helpers end the child with a different code for each failed step, 10 to 13, so the
        // exit status in the test's report names the step.
        if (QProcess::execute("glib-compile-schemas", {dir}) != 0)
            std::exit(10);
        setenv("GSETTINGS_SCHEMA_DIR", dir.toUtf8(), 1);
        // GLib also searches the data folders, so these point to an empty one; otherwise the
        // installed interface schema would be found.
        setenv("XDG_DATA_DIRS", TestSupport::tempDir("no-data").toUtf8(), 1);
    }

    static void expectNoSetting()
    {
        if (ColorScheme::isDark().has_value())
            std::exit(11);
        std::string error;
        if (ColorScheme::setDark(true, &error) != ColorScheme::Write::noSetting)
            std::exit(12);
        if (error.find("org.gnome.desktop.interface") == std::string::npos)
            std::exit(13);
        // Reached only when all checks held, which is what lets the tests take code 0 as success.
        std::exit(0);
    }
};

TEST_F(ColorSchemeWithoutSetting, MissingSchemaIsReportedNotFatal)
{
    EXPECT_EXIT(
        {
            useOnlySchemas({});
            expectNoSetting();
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(ColorSchemeWithoutSetting, SchemaWithoutTheColorSchemeKeyCountsAsMissing)
{
    // Here the schema is found but lacks the key. GLib aborts the program when a missing key is
    // read, so a clean exit shows that the key was looked up first.
    EXPECT_EXIT(
        {
            useOnlySchemas(R"(<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="gtk-theme" type="s"><default>'Adwaita'</default></key>
  </schema>
</schemalist>)");
            expectNoSetting();
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
