// One teaser video file being written: H.264 pictures at 60 frames per second drawn in sRGB and
// stored as BT.709, with the soundtrack as stereo AAC handed over half a second ahead of the
// pictures. Encoding runs on a thread of the encoder's own, so the caller draws the next frame
// while the last one is encoded; what ends up in the file depends only on the calls made, never
// on their timing.
#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

class Mp4Writer;

namespace PromoVideo {

class Encoder {
public:
    // x264's speed preset and thread count.
    struct Speed {
        const char* preset;
        int threads;
    };
    // What every teaser video is made with, chosen by measuring whole runs. One x264 thread
    // per video: with more, x264 holding the average bit rate gives a different file each run;
    // the four videos are encoded side by side instead.
    static constexpr Speed teaserSpeed{"veryfast", 1};

    // Starts writing `path` (any file there is deleted first): a picture of `size` points at
    // `scale`, and the interleaved stereo soundtrack at Sounds::rate. A failure shows in ok().
    Encoder(const QString& path, QSizeF size,
            std::shared_ptr<const std::vector<std::int16_t>> soundtrack, Speed speed = teaserSpeed);
    // An encoder destroyed before it finished leaves no file behind.
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // False once anything failed; error() then holds the line to print.
    bool ok() const;
    QString error() const;

    QSize pixels() const { return px; }

    // Frame n, in two steps. begin hands over the sound up to n/60 + 0.5 s, waits until the
    // video takes another picture and clears the canvas; the caller draws the frame into
    // canvas() (premultiplied BGRA); end hands the canvas over, shown at n/60 s. The picture
    // stays readable through canvas() until the next begin.
    bool beginFrame(int n);
    QImage& canvas() { return current; }
    bool endFrame(int n);

    // Hands over the soundtrack up to `until` seconds (all of it for a later time, infinity
    // included), in chunks of 0.1 s; the sound is closed when its last sample is handed over.
    bool feedSound(double until);
    std::size_t soundFrames() const { return soundAt; }
    bool soundFinished() const { return soundDone; }

    // Closes the video, hands over the rest of the sound, finishes the file and puts it in
    // place. False, with the error and no file left, when the file could not be completed.
    bool finish();

private:
    struct Picture {
        QImage image;
        int n;
    };
    struct Sound {
        std::size_t from;
        std::size_t frames;
    };
    struct EndSound {};
    struct Close {};
    using Job = std::variant<Picture, Sound, EndSound, Close>;

    void post(Job job);
    void run();
    bool waitForPicture();
    void discard();

    const QString path;
    const QString partPath;
    const QSize px;
    const std::shared_ptr<const std::vector<std::int16_t>> soundtrack;
    std::size_t soundAt = 0;
    bool soundDone = false;
    bool closed = false;
    QImage current;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::vector<QImage> spare; // canvases the encoding thread is done with
    QString failure;
    bool done = false;
    std::unique_ptr<Mp4Writer> writer;
    std::thread worker;
};

} // namespace PromoVideo
