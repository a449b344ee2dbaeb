#include "art/gourdlet/GourdletSprites.h"
#include "dispatch/WorkPool.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

namespace {

using TestSupport::waitUntil;

bool sameBytes(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

bool sameFrame(const GourdletFrame& a, const GourdletFrame& b)
{
    return sameBytes(a.unlit, b.unlit) && sameBytes(a.lit, b.lit) && sameBytes(a.hot, b.hot);
}

// Each test caches its frames in a folder of its own, also when all run in one process.
struct OwnCache {
    const TestSupport::ScopedEnv folder{"XDG_CACHE_HOME",
                                        TestSupport::testDir("cache").toLocal8Bit()};
};

// The smallest set the settings allow, to keep renders short.
std::unique_ptr<GourdletSprites> smallSet(int64_t seed = 11)
{
    return std::make_unique<GourdletSprites>(seed, CarveStyle::classic, GourdletSkin::orange,
                                             GlowTheme::candle, 70, 1);
}

// A set whose worker was stopped before it began, with the given frames marked ready.
std::unique_ptr<GourdletSprites> setWithFrames(std::initializer_list<int> ready)
{
    auto set = smallSet(424242);
    set->cancel();
    for (auto& f : set->frames)
        f.reset();
    for (int i : ready)
        set->frames[size_t(i)] = GourdletFrame{};
    return set;
}

void makeFile(const QString& path, const QDateTime& modified)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    // Written out first, or closing the file would stamp it again.
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

TEST(GourdletSprites, YawsAndRenderOrder)
{
    const OwnCache cache;
    EXPECT_EQ(GourdletSprites::yaw(20), 0.0f);
    EXPECT_EQ(GourdletSprites::yaw(0), -20.0f * 0.03f);
    EXPECT_EQ(GourdletSprites::yaw(40), 20.0f * 0.03f);
    EXPECT_DOUBLE_EQ(GourdletSprites::maxYaw, double(20.0f * 0.03f));
    EXPECT_NE(GourdletSprites::maxYaw, 0.6);
    const std::vector<int> order = GourdletSprites::renderOrder();
    ASSERT_EQ(order.size(), 41u);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 5),
              (std::vector{20, 19, 21, 18, 22}));
    EXPECT_EQ(order[39], 0);
    EXPECT_EQ(order[40], 40);
}

TEST(GourdletSprites, CacheKeyNamesTheSettingsAndScale)
{
    const OwnCache cache;
    const auto key = [](double size, double scale) {
        return GourdletSprites::cacheKey(11, CarveStyle::classic, GourdletSkin::orange,
                                         GlowTheme::candle, size, scale);
    };
    EXPECT_EQ(key(104, 2), "v5-11-classic-orange-candle-104-2");
    // A fractional size renders other pixels than its whole part, so it has a key of its own.
    EXPECT_EQ(key(70.9, 1), "v5-11-classic-orange-candle-70.9-1");
    EXPECT_NE(key(70, 1), key(70.9, 1));
    EXPECT_NE(key(104.2, 2), key(104.9, 2));
    // A fractional desktop scale renders and caches at the next whole scale.
    EXPECT_EQ(key(104, 1.25), "v5-11-classic-orange-candle-104-2");
    EXPECT_EQ(GourdletSprites::pixelScale(1.25), 2.0);
    // Stored values outside the settings window's range never size a bitmap as they are.
    EXPECT_EQ(key(1e9, 1e9), "v5-11-classic-orange-candle-170-4");
    EXPECT_EQ(key(std::nan(""), -3), "v5-11-classic-orange-candle-104-1");
    EXPECT_EQ(GourdletSprites::cacheKey(-5, CarveStyle::mixed, GourdletSkin::ghost,
                                        GlowTheme::blood, 80, 1),
              "v5--5-mixed-ghost-blood-80-1");
    EXPECT_EQ(GourdletSprites::framePath("/c", key(104, 2), 20, 'u'),
              "/c/v5-11-classic-orange-candle-104-2-20-u.png");
}

TEST(GourdletSprites, NamePiecesKeepANegativeSeed)
{
    const struct {
        const char* name;
        QStringList pieces;
    } cases[] = {
        {"v5-11-classic-orange-candle-104-2-20-u",
         {"v5", "11", "classic", "orange", "candle", "104", "2", "20", "u"}},
        {"v5--5-mixed-ghost-blood-80-1-3-h",
         {"v5", "-5", "mixed", "ghost", "blood", "80", "1", "3", "h"}},
        {"v5-11-classic-orange-candle-70.9-1-20-u",
         {"v5", "11", "classic", "orange", "candle", "70.9", "1", "20", "u"}},
        {"a--b-c", {"a", "b", "c"}},
        {"-5-x", {"5", "x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GourdletSprites::namePieces(c.name), c.pieces) << c.name;
}

TEST(GourdletSprites, PickBlendsNeighboursOrFallsBackToTheNearest)
{
    const OwnCache cache;
    const struct {
        std::initializer_list<int> ready;
        double yaw;
        std::optional<GourdletSprites::Pick> expected;
    } cases[] = {
        {{20, 21}, 0.0, GourdletSprites::Pick{20, 21, 0.0}},
        {{20}, 0.0, GourdletSprites::Pick{20, 20, 0.0}},
        {{20}, -0.5, GourdletSprites::Pick{20, 20, 0.0}},
        {{19, 21}, 0.0, GourdletSprites::Pick{19, 19, 0.0}},
        {{40}, 100.0, GourdletSprites::Pick{40, 40, 0.0}},
        {{0, 1}, -100.0, GourdletSprites::Pick{0, 1, 0.0}},
        {{}, 0.0, std::nullopt},
        {{5, 30}, 0.0, GourdletSprites::Pick{30, 30, 0.0}},
    };
    for (const auto& c : cases) {
        const auto set = setWithFrames(c.ready);
        EXPECT_EQ(set->pick(c.yaw), c.expected) << c.yaw;
    }
    // Between two ready frames the blend is the fraction of the step.
    const auto set = setWithFrames({22, 23});
    const auto p = set->pick(0.075);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->i0, 22);
    EXPECT_EQ(p->i1, 23);
    EXPECT_NEAR(p->t, 0.075 / double(0.03f) + 20 - 22, 1e-12);
}

TEST(GourdletSprites, CancelReleasesTheKeyOnce)
{
    const OwnCache cache;
    auto a = smallSet(31);
    auto b = smallSet(31);
    const QString key = a->key;
    EXPECT_EQ(GourdletSprites::inUse(key), 2);
    a->cancel();
    a->cancel();
    EXPECT_EQ(GourdletSprites::inUse(key), 1);
    b->cancel();
    EXPECT_EQ(GourdletSprites::inUse(key), 0);
    // No delivery reaches a cancelled set: none is queued once the worker is done.
    WorkPool::sprites().waitForIdle();
    QCoreApplication::processEvents();
    for (const auto& f : a->frames)
        EXPECT_FALSE(f);

    // A set dropped without cancel() keeps its key counted.
    auto c = smallSet(32);
    const QString kept = c->key;
    c.reset();
    EXPECT_EQ(GourdletSprites::inUse(kept), 1);
    WorkPool::sprites().waitForIdle();
}

TEST(GourdletSprites, RendersWritesAndReloadsTheCache)
{
    const OwnCache cache;
    auto first = smallSet();
    std::vector<int> delivered;
    bool onMain = true;
    first->onFrame = [&](int i) {
        delivered.push_back(i);
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        EXPECT_TRUE(first->frames[size_t(i)]);
    };
    ASSERT_TRUE(waitUntil([&] { return first->ready(); }, 120000));
    EXPECT_EQ(delivered, GourdletSprites::renderOrder());
    EXPECT_TRUE(onMain);
    const QSize size = first->frames[20]->unlit.size();
    EXPECT_EQ(size, QSize(int(std::ceil(first->layout.w)), int(std::ceil(first->layout.h))));

    const QString dir = GourdletSprites::cacheDir();
    EXPECT_TRUE(dir.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + "/Glowhook"));
    EXPECT_EQ(QDir(dir).entryList({first->key + "-*.png"}).size(), 123);
    EXPECT_TRUE(QDir(dir).entryList({"*.png.*"}, QDir::Files | QDir::Hidden).isEmpty())
        << "no temporary files left";

    // Loaded again, the frames are byte for byte the rendered ones, and frame 20's unlit
    // file records the use.
    const QString centre = GourdletSprites::framePath(dir, first->key, 20, 'u');
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(centre);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    auto second = smallSet();
    ASSERT_TRUE(waitUntil([&] { return second->ready(); }, 30000));
    for (int i = 0; i < GourdletSprites::count; ++i)
        ASSERT_TRUE(sameFrame(*first->frames[size_t(i)], *second->frames[size_t(i)])) << i;
    EXPECT_GT(QFileInfo(centre).lastModified(), old.addDays(1));

    // A deleted, a truncated and a garbage file are rendered again, never shown broken.
    const QString missing = GourdletSprites::framePath(dir, first->key, 5, 'l');
    const QString truncated = GourdletSprites::framePath(dir, first->key, 7, 'u');
    const QString garbage = GourdletSprites::framePath(dir, first->key, 33, 'h');
    QFile::remove(missing);
    {
        QFile f(truncated);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() / 2));
        QFile g(garbage);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("not a png at all");
    }
    auto third = smallSet();
    ASSERT_TRUE(waitUntil([&] { return third->ready(); }, 120000));
    for (int i : {5, 7, 33})
        EXPECT_TRUE(sameFrame(*first->frames[size_t(i)], *third->frames[size_t(i)])) << i;
    for (const QString& path : {missing, truncated, garbage})
        EXPECT_FALSE(GourdletSprites::load(path).isNull()) << qPrintable(path);
    first->cancel();
    second->cancel();
    third->cancel();
}

TEST(GourdletSprites, CancelledAndNewSetWithTheSameKeyLeaveWholeFiles)
{
    const OwnCache cache;
    auto first = smallSet();
    ASSERT_TRUE(waitUntil([&] { return first->frames[19].has_value(); }, 120000));
    first->cancel();
    auto second = smallSet();
    ASSERT_TRUE(waitUntil([&] { return second->ready(); }, 120000));
    WorkPool::sprites().waitForIdle();
    const QString dir = GourdletSprites::cacheDir();
    for (int i = 0; i < GourdletSprites::count; ++i) {
        const GourdletFrame loaded{
            GourdletSprites::load(GourdletSprites::framePath(dir, second->key, i, 'u')),
            GourdletSprites::load(GourdletSprites::framePath(dir, second->key, i, 'l')),
            GourdletSprites::load(GourdletSprites::framePath(dir, second->key, i, 'h'))};
        EXPECT_TRUE(sameFrame(loaded, *second->frames[size_t(i)])) << i;
    }
    // The cancelled set may still be replacing a frame it had begun, with the same bytes.
    EXPECT_EQ(QDir(dir).entryList({second->key + "-*.png"}, QDir::Files | QDir::Hidden).size(),
              123);
    second->cancel();
}

TEST(GourdletSprites, UnwritableCacheStillDeliversEveryFrame)
{
    const OwnCache cache;
    // The cache folder's parent is a plain file, so nothing can be created or written there.
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    const QString blocker = QString::fromLocal8Bit(cacheHome) + "/not-a-folder";
    makeFile(blocker, QDateTime::currentDateTime());
    const TestSupport::ScopedEnv blocked("XDG_CACHE_HOME", blocker.toLocal8Bit());
    auto set = smallSet();
    const bool ready = waitUntil([&] { return set->ready(); }, 120000);
    const bool noFolder = !QFileInfo(GourdletSprites::cacheDir()).isDir();
    qputenv("XDG_CACHE_HOME", cacheHome);
    ASSERT_TRUE(ready);
    EXPECT_TRUE(noFolder);
    EXPECT_EQ(set->frames[0]->lit.size(), set->frames[40]->lit.size());
    set->cancel();
}

TEST(GourdletSprites, NamedPipesInTheCacheAreRenderedAround)
{
    const OwnCache cache;
    // Named pipes where frame 20's unlit and frame 3's glow images belong: reading one would
    // block until a writer comes, which never happens.
    const QString dir = GourdletSprites::cacheDir();
    const QString key = GourdletSprites::cacheKey(11, CarveStyle::classic, GourdletSkin::orange,
                                                  GlowTheme::candle, 70, 1);
    const QString pipes[] = {GourdletSprites::framePath(dir, key, 20, 'u'),
                             GourdletSprites::framePath(dir, key, 3, 'h')};
    for (const QString& pipe : pipes)
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_TRUE(GourdletSprites::load(pipes[0]).isNull());
    auto set = smallSet();
    ASSERT_TRUE(waitUntil([&] { return set->ready(); }, 60000));
    WorkPool::sprites().waitForIdle();
    set->cancel();
    // The rendered frames were written over them as regular files.
    for (const QString& pipe : pipes)
        EXPECT_FALSE(GourdletSprites::load(pipe).isNull()) << qPrintable(pipe);
}

TEST(GourdletSprites, CachedFramesOfAnotherPixelSizeAreRenderedAgain)
{
    const OwnCache cache;
    const QString dir = GourdletSprites::cacheDir();
    const QString key = GourdletSprites::cacheKey(11, CarveStyle::classic, GourdletSkin::orange,
                                                  GlowTheme::candle, 70, 1);
    // Frame 20 as three matching 64 x 64 images, frame 7's lit image as a huge one.
    QImage small(64, 64, QImage::Format_RGBA8888_Premultiplied);
    small.fill(Qt::red);
    for (char layer : {'u', 'l', 'h'})
        ASSERT_TRUE(GourdletSprites::save(small, GourdletSprites::framePath(dir, key, 20, layer)));
    QImage huge(1500, 1500, QImage::Format_RGBA8888_Premultiplied);
    huge.fill(Qt::blue);
    ASSERT_TRUE(GourdletSprites::save(huge, GourdletSprites::framePath(dir, key, 7, 'l')));

    auto set = smallSet();
    ASSERT_TRUE(waitUntil([&] { return set->ready(); }, 120000));
    WorkPool::sprites().waitForIdle();
    const QSize own(int(std::ceil(set->layout.w)), int(std::ceil(set->layout.h)));
    for (int i : {20, 7}) {
        EXPECT_EQ(set->frames[size_t(i)]->unlit.size(), own) << i;
        EXPECT_EQ(set->frames[size_t(i)]->lit.size(), own) << i;
        EXPECT_EQ(set->frames[size_t(i)]->hot.size(), own) << i;
        EXPECT_EQ(GourdletSprites::load(GourdletSprites::framePath(dir, key, i, 'l')).size(), own)
            << "rewritten at the set's size";
    }
    EXPECT_TRUE(GourdletSprites::load(GourdletSprites::framePath(dir, key, 20, 'u'), QSize(64, 64))
                    .isNull());
    set->cancel();
}

// Run by ExitIsNotHeldByANamedPipe in a process of its own: a set whose cache holds a named
// pipe, left rendering when the program ends.
TEST(GourdletSprites, ChildExitsWithANamedPipeInTheCache)
{
    if (qEnvironmentVariableIsEmpty("GLOWHOOK_SPRITES_EXIT_CHILD"))
        GTEST_SKIP() << "run by ExitIsNotHeldByANamedPipe";
    const QString dir = GourdletSprites::cacheDir();
    const QString key = GourdletSprites::cacheKey(11, CarveStyle::classic, GourdletSkin::orange,
                                                  GlowTheme::candle, 170, 4);
    ASSERT_EQ(
        mkfifo(QFile::encodeName(GourdletSprites::framePath(dir, key, 20, 'u')).constData(), 0600),
        0);
    // Dropped without cancel() and with its worker running, as at a SIGTERM.
    new GourdletSprites(11, CarveStyle::classic, GourdletSkin::orange, GlowTheme::candle, 170, 4);
    QThread::msleep(300);
}

TEST(GourdletSprites, ExitIsNotHeldByANamedPipe)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GLOWHOOK_SPRITES_EXIT_CHILD", "1");
    env.insert("XDG_CACHE_HOME", TestSupport::tempDir("exit-child-cache"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=GourdletSprites.ChildExitsWithANamedPipeInTheCache"});
    ASSERT_TRUE(child.waitForStarted());
    // A frame of that size takes a few seconds on a loaded machine; the exit waits for it at
    // most two seconds.
    const bool ended = child.waitForFinished(30000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

TEST(GourdletSprites, SaveIsAtomicAndReportsFailure)
{
    const OwnCache cache;
    QImage image(4, 3, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(1, 1, qRgba(40, 20, 10, 128));
    const QString dir = GourdletSprites::cacheDir();
    const QString path = dir + "/a.png";
    ASSERT_TRUE(GourdletSprites::save(image, path));
    EXPECT_TRUE(sameBytes(GourdletSprites::load(path), image));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_FALSE(GourdletSprites::save(image, dir + "/missing-folder/b.png"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/missing-folder"));
    EXPECT_TRUE(GourdletSprites::load(dir + "/none.png").isNull());
}

TEST(GourdletSprites, PruneKeepsTheNewestSetsAndThoseInUse)
{
    const OwnCache cache;
    // A set dropped without cancel() stays in use for the life of the process.
    auto live = smallSet(777);
    const QString liveKey = live->key;
    live.reset();
    WorkPool::sprites().waitForIdle();

    const QString dir = GourdletSprites::cacheDir();
    const QDateTime now = QDateTime::currentDateTime();
    // Eight current groups, group g used g hours before the newest. They lie ahead of the
    // clock, so that files the dropped set may still be writing are older than all of them.
    for (int g = 0; g < 8; ++g)
        for (const char* layer : {"20-u", "20-l", "3-h"})
            makeFile(
                QString("%1/v5-%2-classic-orange-candle-104-2-%3.png").arg(dir).arg(g).arg(layer),
                now.addSecs(3600 * (8 - g)));
    makeFile(dir + "/v4-1-classic-orange-candle-104-2-20-u.png", now.addDays(2));
    makeFile(dir + "/" + liveKey + "-20-u.png", now.addDays(-30));
    makeFile(dir + "/notes.png", now.addDays(-30));
    makeFile(dir + "/a-b-c.png", now.addDays(-30));
    makeFile(dir + "/v5-old-set-x-y-z.txt", now.addDays(-30));

    GourdletSprites::pruneCache();
    WorkPool::sprites().waitForIdle();

    const QStringList left = QDir(dir).entryList(QDir::Files);
    for (int g = 0; g < 8; ++g) {
        const bool kept =
            left.contains(QString("v5-%1-classic-orange-candle-104-2-20-u.png").arg(g));
        EXPECT_EQ(kept, g < 6) << g;
        EXPECT_EQ(left.contains(QString("v5-%1-classic-orange-candle-104-2-3-h.png").arg(g)),
                  g < 6);
    }
    EXPECT_FALSE(left.contains("v4-1-classic-orange-candle-104-2-20-u.png"));
    EXPECT_TRUE(left.contains(liveKey + "-20-u.png"));
    EXPECT_TRUE(left.contains("notes.png"));
    EXPECT_TRUE(left.contains("a-b-c.png"));
    EXPECT_TRUE(left.contains("v5-old-set-x-y-z.txt"));

    // Keeping none still spares what is in use (the dropped set may have written its first
    // frame too).
    GourdletSprites::pruneCache(0);
    WorkPool::sprites().waitForIdle();
    const QStringList rest = QDir(dir).entryList({"v5-*.png"}, QDir::Files);
    EXPECT_TRUE(rest.contains(liveKey + "-20-u.png"));
    for (const QString& name : rest)
        EXPECT_TRUE(name.startsWith(liveKey + "-")) << qPrintable(name);
}

TEST(GourdletSprites, PruneKeepsANegativeSeedInUseApartFromItsPositiveTwin)
{
    const OwnCache cache;
    auto live = smallSet(-5);
    const QString liveKey = live->key;
    ASSERT_TRUE(liveKey.startsWith("v5--5-"));
    live.reset(); // still counted as in use
    WorkPool::sprites().waitForIdle();
    const QString dir = GourdletSprites::cacheDir();
    const QString twinKey = GourdletSprites::cacheKey(5, CarveStyle::classic, GourdletSkin::orange,
                                                      GlowTheme::candle, 70, 1);
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    makeFile(GourdletSprites::framePath(dir, liveKey, 20, 'u'), old);
    makeFile(GourdletSprites::framePath(dir, twinKey, 20, 'u'), old);

    GourdletSprites::pruneCache(0);
    WorkPool::sprites().waitForIdle();
    EXPECT_TRUE(QFileInfo::exists(GourdletSprites::framePath(dir, liveKey, 20, 'u')));
    EXPECT_FALSE(QFileInfo::exists(GourdletSprites::framePath(dir, twinKey, 20, 'u')));
}
