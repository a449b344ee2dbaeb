// Dark and Light Mode lamps against a GSettings keyfile backend in the test's config folder: the
// scheme is written only when it differs, failures are logged and reported on the main thread.
#include "ActionsFixture.h"

#include "platform/desktop/ColorScheme.h"

#include <QProcess>

#include <sys/stat.h>

using namespace ActionsTesting;

namespace {

class Appearance : public ActionsTest {
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        ASSERT_EQ(qgetenv("GSETTINGS_BACKEND"), "keyfile");
        shortcutLog = dir("appearance") + "/shortcuts";
        writeScript(Actions::shortcutsFolder() + "/on",
                    "echo on >> '" + shortcutLog.toUtf8() + "'\n");
    }

    static QString keyfile()
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + "/glib-2.0/settings/keyfile";
    }

    // The keyfile is replaced (a new inode) on every write.
    static ino_t keyfileInode()
    {
        struct stat st {};
        return stat(QFile::encodeName(keyfile()).constData(), &st) == 0 ? st.st_ino : 0;
    }

    static void setScheme(bool dark)
    {
        ASSERT_EQ(ColorScheme::setDark(dark), ColorScheme::Write::done);
    }

    void switchLamp(const LampAction& act, bool lit)
    {
        Actions::perform(act, lit, "gourdlet");
        Actions::waitForQueue();
    }

    QString shortcutLog;
};

TEST_F(Appearance, EachKindSwitchesToItsTargetScheme)
{
    struct Case {
        ActionKind kind;
        bool lit;
        bool startDark;
        bool endDark;
    };
    const Case cases[] = {
        {ActionKind::darkMode, true, false, true},  {ActionKind::darkMode, false, true, false},
        {ActionKind::lightMode, true, true, false}, {ActionKind::lightMode, false, false, true},
        {ActionKind::darkMode, true, true, true},   {ActionKind::lightMode, true, false, false},
    };
    for (const Case& c : cases) {
        setScheme(c.startDark);
        switchLamp(action(c.kind), c.lit);
        EXPECT_EQ(Actions::isDark(), c.endDark)
            << c.kind.rawValue().toStdString() << " lit " << c.lit << " from dark " << c.startDark;
    }
}

TEST_F(Appearance, AlreadyInTheTargetSchemeWritesNothingButRunsTheShortcut)
{
    setScheme(true);
    const ino_t before = keyfileInode();
    ASSERT_NE(before, 0u);
    LampAction act = action(ActionKind::darkMode);
    act.shortcutOn = "on";
    switchLamp(act, true);
    EXPECT_EQ(keyfileInode(), before);
    EXPECT_TRUE(waitUntil([&] { return readFile(shortcutLog) == "on\n"; }));

    switchLamp(act, false);
    EXPECT_NE(keyfileInode(), before);
    EXPECT_FALSE(Actions::isDark());
}

TEST_F(Appearance, AFailedSwitchIsLoggedAndReportedOnTheMainThread)
{
    // A Plasma desktop whose colour-scheme command fails.
    writeScript(bin + "/plasma-apply-colorscheme", "exit 1\n");
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    std::vector<bool> reports;
    bool onMain = false;
    Actions::setOnFailure([&](bool noSetting) {
        reports.push_back(noSetting);
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    });

    testing::internal::CaptureStderr();
    Actions::perform(action(ActionKind::darkMode), true, "gourdlet");
    const bool reported = waitUntil([&] { return !reports.empty(); });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(reported);
    EXPECT_EQ(reports, std::vector<bool>{false});
    EXPECT_TRUE(onMain);
    EXPECT_NE(
        log.find("Glowhook colour scheme error: plasma-apply-colorscheme exited with status 1"),
        std::string::npos)
        << log;
}

TEST_F(Appearance, ALampsStepIsPendingUntilItHasFinishedOrFailed)
{
    // A Plasma desktop whose colour-scheme command takes its time, then succeeds or fails.
    setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    setScheme(false);
    for (const int status : {0, 1}) {
        SCOPED_TRACE(status);
        writeScript(bin + "/plasma-apply-colorscheme",
                    "sleep 0.3\nexit " + QByteArray::number(status) + "\n");
        std::vector<std::string> told;
        Actions::setOnFailure([&](bool) {
            told.push_back(Actions::stepPending("gourdlet") ? "failure while pending" : "failure");
        });
        Actions::setOnSettled([&](const QString& id) {
            told.push_back("settled " + id.toStdString() +
                           (Actions::stepPending(id) ? " while pending" : ""));
        });

        testing::internal::CaptureStderr();
        Actions::perform(action(ActionKind::darkMode), true, "gourdlet");
        Actions::perform(action(ActionKind::darkMode), true, "gourdlet");
        EXPECT_TRUE(Actions::stepPending("gourdlet"));
        EXPECT_FALSE(Actions::stepPending("bulb"));
        Actions::waitForQueue();
        // Ended on the worker, but the lamp's step counts until that is told on the main thread.
        EXPECT_TRUE(Actions::stepPending("gourdlet"));
        EXPECT_TRUE(waitUntil([&] { return !Actions::stepPending("gourdlet"); }));
        QCoreApplication::processEvents();
        testing::internal::GetCapturedStderr();
        // The first failure comes while the second switch is still being written.
        const std::vector<std::string> expected =
            status == 0
                ? std::vector<std::string>{"settled gourdlet"}
                : std::vector<std::string>{"failure while pending", "failure", "settled gourdlet"};
        EXPECT_EQ(told, expected);
    }
}

TEST_F(Appearance, NothingIsReportedWhenTheSwitchWorks)
{
    bool reported = false;
    Actions::setOnFailure([&](bool) { reported = true; });
    setScheme(false);
    switchLamp(action(ActionKind::darkMode), true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
    EXPECT_TRUE(Actions::isDark());
}

TEST_F(Appearance, ADesktopWithoutColourSchemeReportsTrue)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // GLib caches the schema folders per process: this runs in a fresh copy of the program.
    EXPECT_EXIT(
        {
            const QString schemas = dir("empty-schemas");
            if (QProcess::execute("glib-compile-schemas", {schemas}) != 0)
                std::exit(10);
            setenv("GSETTINGS_SCHEMA_DIR", schemas.toUtf8(), 1);
            setenv("XDG_DATA_DIRS", dir("no-data").toUtf8(), 1);
            std::optional<bool> report;
            Actions::setOnFailure([&](bool noSetting) { report = noSetting; });
            // Light is what such a desktop reads as: switching to light needs nothing.
            Actions::perform(action(ActionKind::lightMode), true, "bulb");
            Actions::perform(action(ActionKind::darkMode), true, "gourdlet");
            if (!waitUntil([&] { return report.has_value(); }))
                std::exit(11);
            // A second report, of the other switch, would come within a moment.
            std::exit(holdsFor([&] { return *report; }, 300) ? 0 : 12);
        },
        testing::ExitedWithCode(0), "Glowhook colour scheme error: no colour-scheme setting");
}

} // namespace
