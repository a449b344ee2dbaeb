// Program names of window owners, tied to each process's start time.
#include "scene/systemui/OwnerCache.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

// The command name may itself hold spaces and parentheses, so the fields can only be counted from
// the last closing one. The start time is the 20th value after it: in the second case R is the
// first and 42 the 20th.
TEST(OwnerCache, ReadsTheStartTimeBehindAnyCommandName)
{
    const struct {
        const char* stat;
        std::optional<unsigned long long> start;
    } cases[] = {
        {"1234 (sleep) S 1 1234 1234 0 -1 4194304 95 0 0 0 0 0 0 0 20 0 1 0 8817321 5623808 230",
         8817321ull},
        {"77 (a) b) (c) R 1 77 77 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 42 0 0", 42ull},
        {"77 (two words) S 1 77 77 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 7 0 0", 7ull},
        {"77 (cut short) S 1 77 77", std::nullopt},
        {"no parentheses at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OwnerCache::startTimeFromStat(QByteArray(c.stat)), c.start) << c.stat;
}

TEST(OwnerCache, NamesARunningProgramAndForgetsItOnceItHasEnded)
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const int pid = int(sleeper.processId());

    OwnerCache cache;
    EXPECT_EQ(cache.identity(pid), QStringLiteral("sleep"));
    EXPECT_TRUE(cache.startTime(pid).has_value());

    sleeper.kill();
    // Waits until the child is reaped; an ended but unreaped process still has its entry under
    // /proc, start time included.
    sleeper.waitForFinished();
    EXPECT_EQ(cache.identity(pid), QString()) << "a cached name outlived its process";
    EXPECT_FALSE(cache.startTime(pid).has_value());
}

TEST(OwnerCache, AProcessIdHandedOutAgainGetsTheNewProgramsName)
{
    const QString proc = TestSupport::tempDir(QStringLiteral("proc"));
    // Rewrites both files of one pid. They are closed, and so flushed, when the lambda returns,
    // before the cache reads them.
    auto process = [&](const char* name, int start) {
        QDir(proc).mkpath(QStringLiteral("812"));
        QFile stat(proc + QStringLiteral("/812/stat"));
        ASSERT_TRUE(stat.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stat.write(QStringLiteral("812 (%1) S 1 812 812 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 %2 0 0\n")
                       .arg(QLatin1String(name))
                       .arg(start)
                       .toUtf8());
        QFile comm(proc + QStringLiteral("/812/comm"));
        ASSERT_TRUE(comm.open(QIODevice::WriteOnly | QIODevice::Truncate));
        comm.write(QByteArray(name) + '\n');
    };
    OwnerCache cache(proc);
    process("firefox", 1000);
    EXPECT_EQ(cache.identity(812), QStringLiteral("firefox"));
    process("glowhook", 5000); // firefox ended; its id now belongs to another program
    // The cache and the pid are the same as before; the start time, 5000 instead of 1000, is what
    // shows that the stored name is stale.
    EXPECT_EQ(cache.identity(812), QStringLiteral("glowhook"));
}

TEST(OwnerCache, KnowsThisProgram)
{
    EXPECT_EQ(OwnerCache::ownIdentity(), QStringLiteral("test_scene_systemui"));
    OwnerCache cache;
    // Linux cuts the name in comm to 15 characters, here test_scene_syst, so the full 19 must be
    // found another way for the two to match.
    EXPECT_EQ(cache.identity(int(getpid())), OwnerCache::ownIdentity());
}
