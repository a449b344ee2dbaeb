#include "art/gourdlet/GourdletSprites.h"

#include "art/Image.h"
#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "dispatch/Dispatch.h"
#include "dispatch/SerialQueue.h"
#include "model/SettingsRanges.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

// What the worker shares with its set: the stop flag it reads before each frame, and (on the
// main thread only) the set that deliveries go to, cleared when the set goes away.
struct GourdletSprites::Channel {
    std::atomic<bool> stopped{false};
    GourdletSprites* owner = nullptr;
};

namespace {

// Live sets per cache key; main thread only.
QHash<QString, int>& inUseTable()
{
    static QHash<QString, int> table;
    return table;
}

struct Job {
    std::shared_ptr<GourdletSprites::Channel> channel;
    QString dir;
    QString key;
    GourdletModel model;
    GlowTheme theme;
    double size;
    double scale;
};

// Writes finished frames and posts them to the main thread, in the order they were rendered,
// while the worker goes on with the next frame.
SerialQueue& fileQueue()
{
    static SerialQueue queue("lamp.spritefiles");
    return queue;
}

// Set once the program is closing: no worker starts another frame and no file is written.
std::atomic<bool> closing{false};

// Tells every worker to stop and waits for them and for the files still queued. Runs when the
// application object is destroyed (while Qt's image writers still work), or else at exit,
// before the thread pools go away.
class ExitGuard {
public:
    void add(const std::shared_ptr<GourdletSprites::Channel>& channel)
    {
        std::lock_guard guard(lock);
        std::erase_if(channels, [](const auto& w) { return w.expired(); });
        channels.push_back(channel);
    }

    void drain()
    {
        closing.store(true);
        {
            std::lock_guard guard(lock);
            for (const auto& w : channels)
                if (const auto channel = w.lock())
                    channel->stopped.store(true, std::memory_order_relaxed);
        }
        WorkPool::sprites().waitForIdle();
        fileQueue().sync([] {});
    }

    ~ExitGuard() { drain(); }

private:
    std::mutex lock;
    std::vector<std::weak_ptr<GourdletSprites::Channel>> channels;
};

// Function statics are destroyed in the reverse order of their making: the row pool, the
// sprite pool and the file queue must outlive the guard that stops the work using them.
ExitGuard& exitGuard()
{
    static const bool ordered = [] {
        parallelRows(1, [](int) {});
        WorkPool::sprites();
        fileQueue();
        return true;
    }();
    (void)ordered;
    static ExitGuard guard;
    static const bool hooked = [] {
        qAddPostRoutine([] { guard.drain(); });
        return true;
    }();
    (void)hooked;
    return guard;
}

bool touch(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

void runWorker(const Job& job)
{
    std::optional<CarveMask> mask;
    for (int i : GourdletSprites::renderOrder()) {
        if (job.channel->stopped.load(std::memory_order_relaxed) || closing.load())
            return;
        const QString paths[3] = {GourdletSprites::framePath(job.dir, job.key, i, 'u'),
                                  GourdletSprites::framePath(job.dir, job.key, i, 'l'),
                                  GourdletSprites::framePath(job.dir, job.key, i, 'h')};
        // The three files are decoded side by side; a frame counts as cached only when all
        // three gave an image.
        GourdletFrame frame;
        QImage* images[3] = {&frame.unlit, &frame.lit, &frame.hot};
        parallelRows(3, [&](int k) { *images[k] = GourdletSprites::load(paths[k]); });
        const bool cached = !frame.unlit.isNull() && !frame.lit.isNull() && !frame.hot.isNull() &&
                            frame.lit.size() == frame.unlit.size() &&
                            frame.hot.size() == frame.unlit.size();
        if (cached) {
            if (i == GourdletSprites::center)
                touch(paths[0]);
        } else {
            if (!mask)
                mask.emplace(job.model.face);
            frame = GourdletRenderer::render(job.model, *mask, GourdletSprites::yaw(i), job.size,
                                             job.scale, job.theme, std::nullopt);
        }
        fileQueue().async([channel = job.channel, i, frame = std::move(frame),
                           paths = std::vector<QString>(paths, paths + 3), cached] {
            if (!cached && !closing.load()) {
                const QImage* images[3] = {&frame.unlit, &frame.lit, &frame.hot};
                parallelRows(3,
                             [&](int k) { GourdletSprites::save(*images[k], paths[size_t(k)]); });
            }
            runOnMain([channel, i, frame]() mutable {
                GourdletSprites* set = channel->owner;
                if (!set || channel->stopped.load(std::memory_order_relaxed))
                    return;
                set->frames[size_t(i)] = std::move(frame);
                if (set->onFrame)
                    set->onFrame(i);
            });
        });
    }
}

} // namespace

double GourdletSprites::clampedSize(double size)
{
    return std::isfinite(size) ? SettingsRanges::gourdletSize.clamp(size, 104) : 104.0;
}

double GourdletSprites::pixelScale(double scale)
{
    return std::isfinite(scale) ? std::clamp(std::ceil(scale), 1.0, maxScale) : 1.0;
}

GourdletSprites::GourdletSprites(int64_t seed, CarveStyle carve, GourdletSkin skin, GlowTheme theme,
                                 double size, double scale)
    : model(uint64_t(seed), carve, skin)
    , layout(GourdletRenderer::layout(model, clampedSize(size)))
    , key(cacheKey(seed, carve, skin, theme, size, scale))
    , channel(std::make_shared<Channel>())
{
    channel->owner = this;
    ++inUseTable()[key];
    exitGuard().add(channel);
    Job job{channel, cacheDir(), key, model, theme, clampedSize(size), pixelScale(scale)};
    WorkPool::sprites().async([job = std::move(job)] { runWorker(job); });
}

GourdletSprites::~GourdletSprites()
{
    channel->owner = nullptr;
    channel->stopped.store(true, std::memory_order_relaxed);
}

void GourdletSprites::cancel()
{
    if (cancelled)
        return;
    cancelled = true;
    channel->stopped.store(true, std::memory_order_relaxed);
    QHash<QString, int>& table = inUseTable();
    const int left = table.value(key, 1) - 1;
    if (left == 0)
        table.remove(key);
    else
        table[key] = left;
}

bool GourdletSprites::ready() const
{
    return std::all_of(frames.begin(), frames.end(), [](const auto& f) { return f.has_value(); });
}

std::optional<GourdletSprites::Pick> GourdletSprites::pick(double y) const
{
    // A yaw that is not a number reads as the front view.
    const double f = std::isnan(y) ? double(center)
                                   : std::clamp(y / double(step) + center, 0.0, double(count - 1));
    const int i = int(std::floor(f));
    const int j = std::min(i + 1, count - 1);
    if (frames[size_t(i)] && frames[size_t(j)])
        return Pick{i, j, f - i};
    std::optional<int> best;
    for (int k = 0; k < count; ++k) {
        if (frames[size_t(k)] && (!best || std::fabs(k - f) < std::fabs(*best - f)))
            best = k;
    }
    if (!best)
        return std::nullopt;
    return Pick{*best, *best, 0.0};
}

QString GourdletSprites::cacheKey(int64_t seed, CarveStyle carve, GourdletSkin skin,
                                  GlowTheme theme, double size, double scale)
{
    const QStringList parts{version(),
                            QString::number(seed),
                            carve.rawValue(),
                            skin.rawValue(),
                            theme.rawValue(),
                            QString::number(int64_t(std::trunc(clampedSize(size)))),
                            QString::number(int64_t(pixelScale(scale)))};
    return parts.join(QLatin1Char('-'));
}

QString GourdletSprites::cacheDir()
{
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/Glowhook";
    QDir().mkpath(dir);
    return dir;
}

QString GourdletSprites::framePath(const QString& dir, const QString& key, int index, char layer)
{
    return dir + '/' + key + '-' + QString::number(index) + '-' + QLatin1Char(layer) + ".png";
}

std::vector<int> GourdletSprites::renderOrder()
{
    std::vector<int> order{center};
    for (int d = 1; d <= center; ++d) {
        order.push_back(center - d);
        order.push_back(center + d);
    }
    return order;
}

int GourdletSprites::inUse(const QString& key)
{
    return inUseTable().value(key, 0);
}

QImage GourdletSprites::load(const QString& path)
{
    QImageReader reader(path, "png");
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

bool GourdletSprites::save(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    // Fast zlib settings: the cache is rewritten whenever a set is rendered, and the files
    // are small either way.
    writer.setCompression(1);
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void GourdletSprites::pruneCache(int keep)
{
    QSet<QString> inUseNow;
    for (auto it = inUseTable().cbegin(); it != inUseTable().cend(); ++it)
        inUseNow.insert(it.key());
    keep = std::max(keep, 0);
    exitGuard();
    WorkPool::sprites().async([inUseNow, keep] {
        QDir dir(cacheDir());
        if (!dir.exists())
            return;
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        struct Group {
            QDateTime newest;
            QStringList files;
        };
        std::map<QString, Group> groups;
        for (const QFileInfo& info : entries) {
            const QString name = info.fileName();
            if (info.suffix() != QLatin1String("png"))
                continue;
            const QString stem = name.left(name.size() - 4);
            const QStringList pieces = stem.split(QLatin1Char('-'), Qt::SkipEmptyParts);
            if (pieces.size() <= 3)
                continue;
            const QString group = pieces.mid(0, pieces.size() - 2).join(QLatin1Char('-'));
            Group& g = groups[group];
            const QDateTime modified = info.lastModified();
            if (modified.isValid() && (!g.newest.isValid() || modified > g.newest))
                g.newest = modified;
            g.files.push_back(info.absoluteFilePath());
        }
        std::vector<std::pair<QDateTime, QString>> current;
        const QString prefix = version() + '-';
        for (const auto& [name, g] : groups) {
            if (name.startsWith(prefix))
                current.emplace_back(g.newest, name);
        }
        // An invalid date counts as the most distant past.
        std::sort(current.begin(), current.end(), [](const auto& a, const auto& b) {
            if (a.first.isValid() != b.first.isValid())
                return a.first.isValid();
            return a.first > b.first;
        });
        QSet<QString> kept = inUseNow;
        for (size_t i = 0; i < current.size() && int(i) < keep; ++i)
            kept.insert(current[i].second);
        for (const auto& [name, g] : groups) {
            if (kept.contains(name))
                continue;
            for (const QString& file : g.files)
                QFile::remove(file);
        }
    });
}
