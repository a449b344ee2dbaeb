#include "art/gourdlet/GourdletSprites.h"

#include "art/Image.h"
#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "art/gourdlet/GourdletTrace.h"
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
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
    QSize frameSize; // what a render of the set gives; cached files of another size are stale
};

// Writes finished frames and posts them to the main thread, in the order they were rendered,
// while the worker goes on with the next frame. Never destroyed: a job that outlives the exit
// budget still finds it.
SerialQueue& fileQueue()
{
    static SerialQueue* queue = new SerialQueue("lamp.spritefiles");
    return *queue;
}

// Set once the program is closing: no worker starts another frame and no file is written.
std::atomic<bool> closing{false};

// How long the exit waits for sprite work still running before it gives up.
constexpr std::chrono::seconds exitBudget{2};

// Tells every worker to stop and waits, up to the exit budget, for them and for the files still
// queued. Runs when the application object is destroyed (while Qt's image writers still work),
// or else at exit, before the thread pools go away.
class ExitGuard {
public:
    void add(const std::shared_ptr<GourdletSprites::Channel>& channel)
    {
        std::lock_guard guard(lock);
        std::erase_if(channels, [](const auto& w) { return w.expired(); });
        channels.push_back(channel);
    }

    // Every job on the sprite pool or the file queue is counted from when it is queued until it
    // has ended.
    void begin()
    {
        std::lock_guard guard(lock);
        ++outstanding;
    }
    void end()
    {
        std::lock_guard guard(lock);
        if (--outstanding == 0)
            idle.notify_all();
    }

    void drain()
    {
        closing.store(true);
        std::unique_lock guard(lock);
        for (const auto& w : channels)
            if (const auto channel = w.lock())
                channel->stopped.store(true, std::memory_order_relaxed);
        // Once it has given up, a second drain (the application's, then the exit's) waits no
        // more.
        if (reportedStall || idle.wait_for(guard, exitBudget, [this] { return outstanding == 0; }))
            return;
        reportedStall = true;
        std::fprintf(stderr,
                     "sprites: %d cache or render jobs still running after %lld s; exiting "
                     "without them\n",
                     outstanding, static_cast<long long>(exitBudget.count()));
        guard.unlock();
        // The pools' own exit would wait for the stuck jobs again.
        WorkPool::sprites().shutdown(std::chrono::milliseconds(0));
        fileQueue().shutdown(std::chrono::milliseconds(0));
    }

private:
    std::mutex lock;
    std::condition_variable idle;
    std::vector<std::weak_ptr<GourdletSprites::Channel>> channels;
    int outstanding = 0;
    bool reportedStall = false;
};

// Drains at exit; function statics are destroyed in the reverse order of their making, so the
// sprite pool outlives it.
struct ExitDrain {
    ExitGuard* guard;
    ~ExitDrain() { guard->drain(); }
};

// Never destroyed: a job that outlives the exit budget still finds it when it ends.
ExitGuard& exitGuard()
{
    static ExitGuard* guard = [] {
        WorkPool::sprites();
        return new ExitGuard;
    }();
    static ExitDrain drainAtExit{guard};
    static const bool hooked = [] {
        qAddPostRoutine([] { exitGuard().drain(); });
        return true;
    }();
    (void)hooked;
    return *guard;
}

// Queues a job on the sprite pool or the file queue, counted by the exit guard.
template <class Queue>
void queueCounted(Queue& queue, std::function<void()> job)
{
    ExitGuard& guard = exitGuard();
    guard.begin();
    queue.async([&guard, job = std::move(job)] {
        job();
        guard.end();
    });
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
    // Built once per worker, and only when a frame has to be rendered.
    std::optional<CarveMask> mask;
    std::optional<GourdletTrace::Bounds> bounds;
    for (int i : GourdletSprites::renderOrder()) {
        if (job.channel->stopped.load(std::memory_order_relaxed) || closing.load())
            return;
        // A lamp waits for its front view: that frame is loaded, rendered and written at the
        // worker's own priority, the others in the background.
        const RowPriority rows =
            i == GourdletSprites::center ? RowPriority::caller : RowPriority::background;
        const QString paths[3] = {GourdletSprites::framePath(job.dir, job.key, i, 'u'),
                                  GourdletSprites::framePath(job.dir, job.key, i, 'l'),
                                  GourdletSprites::framePath(job.dir, job.key, i, 'h')};
        // The three files are decoded side by side; a frame counts as cached only when all
        // three gave an image of the set's own pixel size.
        GourdletFrame frame;
        QImage* images[3] = {&frame.unlit, &frame.lit, &frame.hot};
        parallelRows(
            3, [&](int k) { *images[k] = GourdletSprites::load(paths[k], job.frameSize); }, rows);
        const bool cached = !frame.unlit.isNull() && !frame.lit.isNull() && !frame.hot.isNull();
        if (cached) {
            if (i == GourdletSprites::center)
                touch(paths[0]);
        } else {
            if (!mask) {
                // The mask and the bounds side by side.
                parallelRows(
                    2,
                    [&](int k) {
                        if (k == 0)
                            mask.emplace(job.model.face);
                        else
                            bounds.emplace(job.model);
                    },
                    rows);
            }
            GourdletTrace::RenderOptions options;
            options.bounds = &*bounds;
            options.rows = rows;
            frame = GourdletTrace::render(job.model, *mask, GourdletSprites::yaw(i), job.size,
                                          job.scale, job.theme, std::nullopt, options);
        }
        queueCounted(fileQueue(), [channel = job.channel, i, frame = std::move(frame),
                                   paths = std::vector<QString>(paths, paths + 3), cached, rows] {
            const auto deliver = [&] {
                runOnMain([channel, i, frame]() mutable {
                    GourdletSprites* set = channel->owner;
                    if (!set || channel->stopped.load(std::memory_order_relaxed))
                        return;
                    set->frames[size_t(i)] = std::move(frame);
                    if (set->onFrame)
                        set->onFrame(i);
                });
            };
            // The front view goes to the lamp before its files are written; it is the first of
            // the set's frames, so its files are there before the last delivery all the same.
            const bool front = i == GourdletSprites::center;
            if (front)
                deliver();
            if (!cached && !closing.load()) {
                const QImage* images[3] = {&frame.unlit, &frame.lit, &frame.hot};
                parallelRows(
                    3, [&](int k) { GourdletSprites::save(*images[k], paths[size_t(k)]); }, rows);
            }
            if (!front)
                deliver();
        });
    }
}

// Deletes every cached set but the `keep` most recently used of the current version and those
// in `inUse`.
void prune(const QSet<QString>& inUse, int keep)
{
    QDir dir(GourdletSprites::cacheDir());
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
        const QStringList pieces = GourdletSprites::namePieces(name.left(name.size() - 4));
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
    const QString prefix = GourdletSprites::version() + '-';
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
    QSet<QString> kept = inUse;
    for (size_t i = 0; i < current.size() && int(i) < keep; ++i)
        kept.insert(current[i].second);
    for (const auto& [name, g] : groups) {
        if (kept.contains(name))
            continue;
        for (const QString& file : g.files)
            QFile::remove(file);
    }
}

} // namespace

QString GourdletSprites::sizeName(double size)
{
    // The shortest decimal that reads back as the same double: "104", "70.9".
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, size).ptr;
    return QString::fromLatin1(text, int(end - text));
}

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
    Job job{channel,
            cacheDir(),
            key,
            model,
            theme,
            clampedSize(size),
            pixelScale(scale),
            GourdletRenderer::frameSize(model, clampedSize(size), pixelScale(scale))};
    queueCounted(WorkPool::sprites(), [job = std::move(job)] { runWorker(job); });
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
                            sizeName(clampedSize(size)),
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

QImage GourdletSprites::load(const QString& path, QSize expected)
{
    // Only a regular file is read: a named pipe or a device in the cache folder would block
    // the worker for ever. Opening without blocking lets fstat tell which it is.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImageReader reader(&file, "png");
    // The header alone tells the size, so a stale or foreign image is never decoded.
    if (expected.isValid() && reader.size() != expected)
        return {};
    QImage image = reader.read();
    if (image.isNull() || (expected.isValid() && image.size() != expected))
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

QStringList GourdletSprites::namePieces(const QString& name)
{
    // A "-" that begins a number after another "-" is its minus sign: the seed is signed.
    QStringList pieces;
    bool negative = false;
    for (const QString& piece : name.split(QLatin1Char('-'))) {
        if (piece.isEmpty()) {
            negative = !pieces.isEmpty();
            continue;
        }
        if (negative && piece.front().isDigit())
            pieces.push_back(QLatin1Char('-') + piece);
        else
            pieces.push_back(piece);
        negative = false;
    }
    return pieces;
}

void GourdletSprites::pruneCache(int keep)
{
    QSet<QString> inUseNow;
    for (auto it = inUseTable().cbegin(); it != inUseTable().cend(); ++it)
        inUseNow.insert(it.key());
    keep = std::max(keep, 0);
    queueCounted(WorkPool::sprites(), [inUseNow, keep] {
        // The listing and the removals run in the background, as the renders do.
        parallelRows(
            1, [&](int) { prune(inUseNow, keep); }, RowPriority::background);
    });
}
