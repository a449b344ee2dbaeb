/*
 * Writes one video by passing jobs from the caller's thread to a worker, which hands them to the
 * `Mp4Writer` in the order they were posted. For each frame the caller runs `beginFrame`, draws,
 * and runs `endFrame`; `finish` then sends the remaining sound, ends the worker and renames the
 * ".part" file. Three canvases circulate between `current`, the queue and `spare`, so a slow
 * encoder holds the caller back. While the worker runs, the mutex guards `jobs`, `spare`,
 * `failure` and `done`, whereas the sound position and `closed` belong to the caller. The first
 * failure is kept and turns the later jobs into no-ops.
 */
#include "tools/PromoEncoder.h"

#include "platform/ffmpeg/Mp4Writer.h"
#include "scene/sound/Sounds.h"
#include "tools/Decimal.h"
#include "tools/PromoVideo.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace PromoVideo {

namespace {

// Canvases per encoder: one being drawn, the others queued or being encoded.
constexpr int canvases = 3;
// How long the video may take no picture before the run gives up.
constexpr auto stuckAfter = std::chrono::seconds(60);

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

// A failure here returns before the worker is started. `ok` is then false, `beginFrame` and
// `endFrame` refuse, and `finish` has no thread to wait for.
Encoder::Encoder(const QString& path, QSizeF size,
                 std::shared_ptr<const std::vector<std::int16_t>> soundtrack, Speed speed)
    : path(path)
    , partPath(path + QStringLiteral(".part"))
    , px(int(size.width() * scale), int(size.height() * scale))
    , soundtrack(std::move(soundtrack))
{
    // Clearing both names first means that after a failed run no older video is left at `path` to
    // be mistaken for a new one.
    QFile::remove(path);
    QFile::remove(partPath);

    Mp4Writer::Settings settings;
    settings.width = px.width();
    settings.height = px.height();
    settings.fps = fps;
    settings.videoBitRate = 24'000'000;
    settings.keyInterval = 60;
    settings.preset = speed.preset;
    settings.threads = speed.threads;
    settings.sampleRate = int(Sounds::rate);
    settings.audioBitRate = 192'000;
    std::string why;
    writer = Mp4Writer::open(QFile::encodeName(partPath).toStdString(), settings, why);
    if (!writer) {
        failure = QStringLiteral("promo: cannot write %1: %2").arg(path, text(why));
        QFile::remove(partPath);
        return;
    }
    for (int i = 0; i < canvases; ++i) {
        QImage canvas(px, QImage::Format_ARGB32_Premultiplied);
        if (canvas.isNull()) {
            failure = QStringLiteral("promo: no pixel buffer");
            return;
        }
        spare.push_back(canvas);
    }
    // One canvas goes to the caller and two stay spare. The worker starts last, once the writer
    // and the canvases are in place, which is why the constructor can fill them without the lock.
    current = spare.back();
    spare.pop_back();
    worker = std::thread([this] { run(); });
}

// Dropped without `finish`, the encoder still has to stop its worker: `done` makes it skip what is
// queued, and the Close job is what wakes it and lets it return. The join must come before the
// members it uses are destroyed.
Encoder::~Encoder()
{
    if (worker.joinable()) {
        {
            std::lock_guard lock(mutex);
            done = true; // nothing more is written
            jobs.push_back(Close{});
        }
        changed.notify_all();
        worker.join();
    }
    if (!closed)
        discard();
}

bool Encoder::ok() const
{
    std::lock_guard lock(mutex);
    return failure.isEmpty();
}

QString Encoder::error() const
{
    std::lock_guard lock(mutex);
    return failure;
}

// Both threads wait on the one condition variable, the worker for jobs and the caller for a
// canvas.
void Encoder::post(Job job)
{
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    changed.notify_all();
}

// The lock is held for taking a job and for reporting its result, not while encoding, so the
// caller can post and draw meanwhile. Only a Close job ends the loop.
void Encoder::run()
{
    for (;;) {
        Job job;
        bool skip;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !jobs.empty(); });
            job = std::move(jobs.front());
            jobs.pop_front();
            // After a failure, or once the encoder is dropped, jobs are only taken off.
            skip = done || !failure.isEmpty();
        }
        QString failed;
        // The canvas goes back to `spare` even when the picture was skipped or refused, so the
        // buffers keep circulating. `constBits` matters: the caller's `current` may still share
        // these pixels, and `bits` would copy them.
        if (auto* picture = std::get_if<Picture>(&job)) {
            if (!skip && !writer->writeVideo(picture->image.constBits(),
                                             int(picture->image.bytesPerLine()), picture->n))
                failed = QStringLiteral("promo: frame %1 not taken: %2")
                             .arg(picture->n)
                             .arg(text(writer->error()));
            std::lock_guard lock(mutex);
            spare.push_back(std::move(picture->image));
        } else if (auto* sound = std::get_if<Sound>(&job)) {
            // Stereo samples are interleaved, so frame k starts at index 2 * k.
            if (!skip && !writer->writeAudio(soundtrack->data() + 2 * sound->from, sound->frames))
                failed = QStringLiteral("promo: audio not taken: %1").arg(text(writer->error()));
        } else if (std::holds_alternative<EndSound>(job)) {
            if (!skip && !writer->endAudio())
                failed = QStringLiteral("promo: audio not taken: %1").arg(text(writer->error()));
        } else {
            if (!skip && !writer->finish())
                failed = QStringLiteral("promo: writing failed: %1").arg(text(writer->error()));
            std::lock_guard lock(mutex);
            if (failure.isEmpty())
                failure = failed;
            done = true;
            changed.notify_all();
            return;
        }
        std::lock_guard lock(mutex);
        if (failure.isEmpty())
            failure = failed;
        changed.notify_all();
    }
}

// A failure wins over a free canvas, so the caller stops at once. Running out of time is recorded
// as a failure too, which makes the worker skip whatever is still queued.
bool Encoder::waitForPicture()
{
    std::unique_lock lock(mutex);
    const bool ready =
        changed.wait_for(lock, stuckAfter, [&] { return !spare.empty() || !failure.isEmpty(); });
    if (!failure.isEmpty())
        return false;
    if (!ready) {
        failure = QStringLiteral("promo: video input stuck; sound written to %1 s, finished: %2")
                      .arg(text(Decimal::shortest(double(soundAt) / Sounds::rate)),
                           soundDone ? QStringLiteral("true") : QStringLiteral("false"));
        return false;
    }
    current = std::move(spare.back());
    spare.pop_back();
    return true;
}

// Frame 30 at 60 frames per second asks for sound up to 30 / 60 + 0.5 = 1 s. The clearing is
// needed because a reused canvas still holds an earlier picture.
bool Encoder::beginFrame(int n)
{
    if (!feedSound(double(n) / fps + 0.5) || !waitForPicture())
        return false;
    current.fill(Qt::transparent);
    return true;
}

// Copying a QImage shares its pixels, so the job and `current` refer to one buffer until the next
// `beginFrame` replaces `current`.
bool Encoder::endFrame(int n)
{
    if (!ok() || closed)
        return false;
    post(Picture{current, n});
    return ok();
}

// `soundAt` counts stereo frames, not samples. A time at or before what has been sent posts
// nothing, so repeated calls are harmless. An empty soundtrack is at its end from the start, so
// the first call posts EndSound.
bool Encoder::feedSound(double until)
{
    if (!ok())
        return false;
    if (soundDone || closed)
        return true;
    const std::size_t total = soundtrack->size() / 2;
    // Clamped before it becomes a count, so a time past the end (or infinity) means all.
    std::size_t target = 0;
    if (until * Sounds::rate >= double(total))
        target = total;
    else if (until > 0)
        target = std::size_t(until * Sounds::rate);
    const auto chunk = std::size_t(Sounds::rate / 10);
    while (soundAt < target) {
        const std::size_t n = std::min(target - soundAt, chunk);
        post(Sound{soundAt, n});
        soundAt += n;
    }
    if (soundAt == total) {
        post(EndSound{});
        soundDone = true;
    }
    return ok();
}

// The order is fixed: `feedSound` does nothing once `closed` is set, and the worker returns at
// Close, so the sound has to be queued before both. After the join, `ok` covers every job. A
// second call only reports the result.
bool Encoder::finish()
{
    if (closed || !worker.joinable())
        return ok();
    feedSound(INFINITY);
    closed = true;
    post(Close{});
    worker.join();
    if (!ok()) {
        discard();
        return false;
    }
    // The rename comes after the writer has finished, so an incomplete video is not put at `path`.
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData())) {
        // Read before `discard`, because removing the file can change `errno`.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        discard();
        std::lock_guard lock(mutex);
        failure = QStringLiteral("promo: writing failed: %1").arg(reason);
        return false;
    }
    return true;
}

void Encoder::discard()
{
    QFile::remove(partPath);
}

} // namespace PromoVideo
