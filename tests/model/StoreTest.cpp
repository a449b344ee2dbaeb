/*
 * Runs Store against real settings files, mostly in a folder of the test's own. Creating a Store
 * reads the file and applies the stored language to L10n; update and setS then replace the value,
 * save it and emit settingsChanged, while the pane is published but stays in memory. Around that
 * path the tests place damaged files, remains of interrupted saves, targets that cannot be written
 * and numbers that cannot be stored. To show that a value really came from disk they open a second
 * Store on the same path, and the last test goes further by saving from a second process.
 */
#include "model/Store.h"
#include "model/L10n.h"

#include "Printing.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Gives each test a folder named after it and a settings path inside, with no file there until the
// test or a Store writes one. The L10n override is shared by the whole process and changed by
// loading a Store, so it is reset both before and after.
class StoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        L10n::setOverride(AppLanguage::system);
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = TestSupport::tempDir(QString("store-%1").arg(info->name()));
        path = dir + "/Glowhook.conf";
    }
    void TearDown() override { L10n::setOverride(AppLanguage::system); }

    // A failed ASSERT here leaves only this helper, not the calling test. The file is closed on
    // return, so a Store created next sees the complete content.
    void writeFile(const QByteArray& content) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A file that cannot be opened reads as empty, so tests that care about absence ask
    // QFile::exists instead.
    QByteArray readFile() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString dir;
    QString path;
};

} // namespace

TEST_F(StoreTest, FirstRunHasDefaultsAndWritesNothingUntilAssigned)
{
    {
        // This store lives in an inner scope and is gone before the second one opens, so the later
        // values can only come through the file.
        Store store(path);
        EXPECT_EQ(store.s(), AppSettings());
        EXPECT_EQ(store.pane(), SettingsPane::gourdlet);
        EXPECT_FALSE(QFile::exists(path));

        store.update([](AppSettings& s) { s.bulb.enabled = true; });
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(readFile().contains("settings.v3"));
        // QSettings puts keys without a group under [General] and escapes a group really named
        // General as [%General]. Its absence shows that the key is stored without a group.
        EXPECT_FALSE(readFile().toLower().contains("[%general]"));
    }
    Store again(path);
    AppSettings expected;
    expected.bulb.enabled = true;
    EXPECT_EQ(again.s(), expected);
}

TEST_F(StoreTest, BadDataStaysStoredUntilTheFirstAssignment)
{
    // Two layers of escaping: after C++ and the INI format, the value is
    // {"volume":"loud","sound":false}, which is valid JSON with a volume of the wrong type.
    const QByteArray bad =
        "[General]\nsettings.v3=\"{\\\"volume\\\":\\\"loud\\\",\\\"sound\\\":false}\"\n";
    writeFile(bad);
    Store store(path);
    EXPECT_EQ(store.s(), AppSettings());
    // Loading alone must not touch the file, or the text would be lost before the user changed
    // anything.
    EXPECT_EQ(readFile(), bad);

    // Assigning the unchanged defaults is enough to replace the bad text; the complete stored form
    // then includes "gourdlet", which the bad text lacks.
    store.setS(store.s());
    EXPECT_NE(readFile(), bad);
    EXPECT_TRUE(readFile().contains("gourdlet"));
}

TEST_F(StoreTest, UnreadableTextIsKeptOnceBesideTheFile)
{
    struct Case {
        QByteArray bad;
        // Within one process QSettings remembers a file it read: only a value it found is
        // read again by a second store.
        bool readAgain;
    };
    const Case cases[] = {
        // A value the loader discards whole, one that is no text, and a file whose value
        // cannot even be found.
        {"[General]\nsettings.v3=\"{\\\"volume\\\":\\\"loud\\\",\\\"sound\\\":false}\"\n", true},
        {"[General]\nsettings.v3=a, b\n", true},
        {"[Gen\xff\x01=\n{\"sound\":false\n", false},
    };
    for (const auto& [bad, readAgain] : cases) {
        SCOPED_TRACE(bad.toStdString());
        // Clears the previous row's file and copies, since the counts below expect exactly one
        // copy.
        for (const QString& name : QDir(dir).entryList(QDir::Files))
            QFile::remove(dir + "/" + name);
        writeFile(bad);
        // Lists the folder anew at each call, so the later checks see copies made in the meantime.
        const auto copies = [&] {
            return QDir(dir).entryList({"Glowhook.conf.unreadable-*"}, QDir::Files);
        };

        testing::internal::CaptureStderr();
        // Held in an optional so that the store can be destroyed and created again within the row.
        // It is built in place because a QObject cannot be copied or moved.
        std::optional<Store> store(std::in_place, path);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(store->s(), AppSettings());
        // Fatal on failure, because front() on an empty list is undefined.
        ASSERT_EQ(copies().size(), 1);
        const QString copy = dir + "/" + copies().front();
        QFile kept(copy);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bad);
        // One line on stderr, naming the copy, tells the user where the old text went.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(copy.toStdString()), std::string::npos) << err;

        // Started again before anything was saved: the same text is not kept twice.
        store.reset();
        testing::internal::CaptureStderr();
        store.emplace(path);
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(copies().size(), 1);
        if (readAgain) {
            EXPECT_NE(err.find(copy.toStdString()), std::string::npos) << err;
        }

        store->update([](AppSettings& s) { s.volume = 0.25; });
        // A third store reads what was saved over the bad text, and the copy made at the start
        // must survive that save.
        EXPECT_EQ(Store(path).s().volume, 0.25);
        EXPECT_EQ(copies().size(), 1);
    }
}

// An empty file, an empty object and a stray line next to a good value all count as readable: no
// copy and no message. A missing file is simply a first run.
TEST_F(StoreTest, ReadableFilesAreNotCopied)
{
    const QByteArray cases[] = {
        "",
        "[General]\nsettings.v3={}\n",
        "[General]\nsettings.v3=\"{\\\"volume\\\":0.5}\"\n",
        // A stray line beside a value that reads.
        "[broken\n[General]\nsettings.v3=\"{\\\"volume\\\":0.5}\"\n",
    };
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.toStdString());
        writeFile(content);
        testing::internal::CaptureStderr();
        Store store(path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "");
        EXPECT_EQ(QDir(dir).entryList({"*.unreadable-*"}, QDir::Files), QStringList());
    }
    Store(dir + "/absent.conf");
    EXPECT_EQ(QDir(dir).entryList({"*.unreadable-*"}, QDir::Files), QStringList());
}

TEST_F(StoreTest, AFileThatHadReadErrorsIsWrittenWithoutComplaint)
{
    const QByteArray cases[] = {
        "[broken\n[General]\nsettings.v3=\"{\\\"volume\\\":0.5}\"\n",
        "[Gen\xff\x01=\n{\"sound\":false\n",
    };
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.toStdString());
        writeFile(content);
        Store store(path);
        // Capturing starts after the store is created, so messages about reading the damaged file
        // do not count. An error left from reading must not be reported as a failed write.
        testing::internal::CaptureStderr();
        store.update([](AppSettings& s) { s.volume = 0.125; });
        store.update([](AppSettings& s) { s.hideDelay = 9; });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "");
        // Both changes must be found by a new store, so the second save has to carry the first one
        // along.
        const AppSettings saved = Store(path).s();
        EXPECT_EQ(saved.volume, 0.125);
        EXPECT_EQ(saved.hideDelay, 9);
    }
}

TEST_F(StoreTest, WhatAKilledSaveLeftIsRemovedAtTheStart)
{
    writeFile("[General]\nsettings.v3=\"{\\\"volume\\\":0.5}\"\n");
    // A leftover is the settings file's name, a dot and exactly six letters or digits. The names
    // to be spared differ by one trait each: three characters, seven characters, another base
    // name, or the form of a kept unreadable copy.
    const QStringList leftovers = {"Glowhook.conf.a1B2c3", "Glowhook.conf.ZZZZZZ"};
    const QStringList others = {"Glowhook.conf.unreadable-20240101-120000", "Glowhook.conf.abc",
                                "Glowhook.conf.a1B2c3d", "Other.conf.a1B2c3"};
    for (const QString& name : leftovers + others) {
        QFile file(dir + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is cut off in the middle, as an interrupted write would leave it. Reading
        // 0.5 below shows that the real file was used.
        file.write("[General]\nsettings.v3=\"{\\\"vol");
    }
    Store store(path);
    EXPECT_EQ(store.s().volume, 0.5);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(dir + "/" + name)) << name.toStdString();
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(dir + "/" + name)) << name.toStdString();
}

TEST_F(StoreTest, StoredLanguageAppliesOnLoadAndOnEveryAssignment)
{
    {
        Store store(path);
        store.update([](AppSettings& s) { s.language = AppLanguage::en; });
    }
    // Set to a different language first, so the check after construction can only pass if loading
    // the store changed it.
    L10n::setOverride(AppLanguage::zh);
    Store store(path);
    EXPECT_EQ(L10n::override(), AppLanguage::en);

    // An observer told of the change already speaks the new language.
    QString seenByObserver;
    // The observer is called directly, inside update, so it records the text in force at that
    // moment. The language therefore has to be applied before the signal goes out.
    QObject::connect(&store, &Store::settingsChanged,
                     [&] { seenByObserver = L("中文", "English"); });
    store.update([](AppSettings& s) { s.language = AppLanguage::zh; });
    EXPECT_EQ(L("中文", "English"), "中文");
    EXPECT_EQ(seenByObserver, "中文");
}

TEST_F(StoreTest, EveryAssignmentNotifiesAndWritesOnce)
{
    Store store(path);
    std::vector<AppSettings> published;
    QObject::connect(&store, &Store::settingsChanged,
                     [&](const AppSettings& s) { published.push_back(s); });

    store.update([](AppSettings& s) { s.bulb.enabled = true; });
    // Fatal on failure, because back() needs an element.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published.back().bulb.enabled);
    EXPECT_EQ(store.s(), published.back());

    // An equal value is still written and published.
    QFile::remove(path);
    // The file was removed just before, so its return proves that an equal value was written and
    // not skipped.
    store.setS(store.s());
    EXPECT_EQ(published.size(), 2u);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(StoreTest, QueuedObserversReceiveTheValue)
{
    Store store(path);
    std::optional<AppSettings> received;
    // A queued connection delivers through the event loop of its context object's thread. The
    // settings travel there as a stored copy, which requires their type to be usable by Qt's
    // meta-type system.
    QObject context;
    QObject::connect(
        &store, &Store::settingsChanged, &context, [&](const AppSettings& s) { received = s; },
        Qt::QueuedConnection);
    store.update([](AppSettings& s) { s.gourdlet.seed = 777; });
    // Nothing may arrive during update itself; processEvents makes the delivery.
    EXPECT_FALSE(received.has_value());
    QCoreApplication::processEvents();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->gourdlet.seed, 777);
}

TEST_F(StoreTest, PaneIsPublishedButNeverSaved)
{
    {
        Store store(path);
        std::vector<SettingsPane> panes;
        QObject::connect(&store, &Store::paneChanged,
                         [&](SettingsPane pane) { panes.push_back(pane); });
        store.setPane(SettingsPane::general);
        EXPECT_EQ(store.pane(), SettingsPane::general);
        EXPECT_EQ(panes, std::vector<SettingsPane>{SettingsPane::general});
        // Choosing a pane alone must not create the file.
        EXPECT_FALSE(QFile::exists(path));
        store.setS(store.s());
        EXPECT_FALSE(readFile().contains("general\""));
    }
    Store again(path);
    EXPECT_EQ(again.pane(), SettingsPane::gourdlet);
}

TEST_F(StoreTest, AnUnwritableFileIsReportedOnceAndChangesAreKept)
{
    // A folder where the file should be: no write can succeed, not even as root.
    ASSERT_TRUE(QDir().mkpath(path));
    // Reading from a folder fails as well, so the capture begins only after construction and holds
    // messages about writing alone.
    Store store(path);
    testing::internal::CaptureStderr();
    store.update([](AppSettings& s) { s.volume = 0.1; });
    store.update([](AppSettings& s) { s.volume = 0.2; });
    const std::string err = testing::internal::GetCapturedStderr();
    // Two failed saves give one line, so a lasting problem does not fill the log with each change.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("settings: cannot write"), std::string::npos) << err;
    EXPECT_NE(err.find(path.toStdString()), std::string::npos) << err;
    // The value in memory moves on although neither change reached the disk.
    EXPECT_EQ(store.s().volume, 0.2);
}

TEST_F(StoreTest, ANumberThatIsNotFiniteLeavesTheLastSavedValue)
{
    Store store(path);
    store.update([](AppSettings& s) { s.volume = 0.3; });
    // The exact bytes of the last good save, which both refused saves below must leave alone.
    const QByteArray saved = readFile();

    testing::internal::CaptureStderr();
    store.update([](AppSettings& s) { s.hideDelay = std::numeric_limits<double>::infinity(); });
    store.update([](AppSettings& s) { s.volume = std::nan(""); });
    const std::string err = testing::internal::GetCapturedStderr();
    // Infinity and then NaN make two refusals but one message.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("not finite"), std::string::npos) << err;
    // The bad number stays in memory. NaN is unequal even to itself, so isnan is the way to test
    // for it.
    EXPECT_TRUE(std::isnan(store.s().volume));
    EXPECT_EQ(readFile(), saved);

    // Once every number is finite again, saving resumes.
    store.update([](AppSettings& s) {
        // Both fields need repair, since hideDelay is still infinite from the earlier update and
        // one bad number blocks the whole save.
        s.hideDelay = 4;
        s.volume = 0.4;
    });
    EXPECT_NE(readFile(), saved);
}

// The writer half runs in a second process started from this very program: a change saved by
// one run of the app is what the next run loads.
TEST(StoreAcrossProcesses, NextRunReadsWhatTheLastSaved)
{
    const char* role = "GLOWHOOK_STORE_TEST_WRITER";
    // With the variable set, this process is the writer: it saves through the shared store and
    // returns before reaching the code that would start yet another process.
    if (qEnvironmentVariableIsSet(role)) {
        Store& store = Store::shared();
        ASSERT_EQ(store.s(), AppSettings());
        store.update([](AppSettings& s) {
            s.bulb.enabled = true;
            s.gourdlet.seed = std::numeric_limits<std::int64_t>::max();
            s.gourdlet.action = {.kind = ActionKind::shell, .a = "echo \"on\"; ls # 注释, 1\\2"};
            s.language = AppLanguage::zh;
        });
        // Set so that the reader can confirm that the pane does not carry over to the next run.
        store.setPane(SettingsPane::handle);
        return;
    }

    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The shared store writes below this folder, so the test insists on an explicit one. The file
    // must not exist yet either, or its later presence would say nothing about the writer.
    ASSERT_FALSE(configHome.isEmpty());
    const QString expectedFile = configHome + "/Glowhook/Glowhook.conf";
    ASSERT_FALSE(QFile::exists(expectedFile));

    QProcess writer;
    // Starts from the full environment, so the writer inherits the same XDG_CONFIG_HOME and both
    // processes agree on the file.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(role, "1");
    writer.setProcessEnvironment(env);
    writer.setProcessChannelMode(QProcess::MergedChannels);
    // On Linux this link leads to the running program itself, wherever it was built. The filter
    // keeps the second process to this one test.
    writer.start("/proc/self/exe",
                 {"--gtest_filter=StoreAcrossProcesses.NextRunReadsWhatTheLastSaved"});
    ASSERT_TRUE(writer.waitForFinished(60000));
    const QString output = QString::fromUtf8(writer.readAll());
    ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(writer.exitCode(), 0) << output.toStdString();
    // A filter that matches no test can also end with exit code 0, so the output must show that
    // one test really passed.
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    ASSERT_TRUE(QFile::exists(expectedFile));

    // First use of the shared store in this process, left until the writer has finished so that it
    // loads the saved file.
    Store& store = Store::shared();
    EXPECT_EQ(store.fileName(), expectedFile);
    EXPECT_TRUE(store.s().bulb.enabled);
    EXPECT_EQ(store.s().gourdlet.seed, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(store.s().gourdlet.action.a, "echo \"on\"; ls # 注释, 1\\2");
    EXPECT_EQ(store.s().language, AppLanguage::zh);
    EXPECT_TRUE(L10n::isChinese());
    EXPECT_EQ(store.pane(), SettingsPane::gourdlet);
    // This test has no fixture to undo the loaded language, so it restores the override itself for
    // the tests that follow.
    L10n::setOverride(AppLanguage::system);
}
