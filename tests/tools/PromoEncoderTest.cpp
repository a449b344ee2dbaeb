#include "tools/PromoEncoder.h"

#include "scene/sound/Sounds.h"

#include "Mp4Probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using PromoVideo::Encoder;

namespace {

// A soundtrack of a 440 Hz tone, interleaved stereo.
std::shared_ptr<const std::vector<std::int16_t>> tone(double seconds)
{
    auto samples = std::make_shared<std::vector<std::int16_t>>(2 * std::size_t(seconds * 44100));
    for (std::size_t i = 0; i < samples->size() / 2; ++i) {
        const auto v =
            std::int16_t(8000 * std::sin(2 * std::numbers::pi * 440 * double(i) / 44100));
        (*samples)[2 * i] = v;
        (*samples)[2 * i + 1] = std::int16_t(-v);
    }
    return samples;
}

// Frames of a moving square, fed the way the run feeds them.
bool encode(Encoder& encoder, int frames)
{
    for (int n = 0; n < frames; ++n) {
        if (!encoder.beginFrame(n))
            return false;
        // Sound up to half a second past the frame has been handed over (or all of it).
        EXPECT_TRUE(encoder.soundFinished() ||
                    encoder.soundFrames() >= std::size_t((n / 60.0 + 0.5) * 44100))
            << n;
        QImage& canvas = encoder.canvas();
        QPainter p(&canvas);
        p.fillRect(canvas.rect(), QColor(20, 30, 60));
        p.fillRect(QRect(n * 4 % canvas.width(), canvas.height() / 3, 40, 40),
                   QColor(250, 160, 40));
        p.end();
        if (!encoder.endFrame(n))
            return false;
    }
    return encoder.finish();
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PromoEncoder, WritesH264HighAndStereoAacWithTheIndexFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("glowhook-en-16x9.mp4");
    {
        Encoder encoder(path, QSizeF(640, 360), tone(2));
        ASSERT_TRUE(encoder.ok()) << encoder.error().toStdString();
        EXPECT_EQ(encoder.pixels(), QSize(1920, 1080));
        ASSERT_TRUE(encode(encoder, 120)) << encoder.error().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path + ".part"));
    expectTeaserVideo(probe(path), QSize(1920, 1080), 120, 2);
}

TEST(PromoEncoder, TheSameFramesAndSoundGiveTheSameFile)
{
    QTemporaryDir dir;
    const auto sound = tone(1);
    for (const char* name : {"a.mp4", "b.mp4"}) {
        Encoder encoder(dir.filePath(name), QSizeF(120, 90), sound);
        ASSERT_TRUE(encode(encoder, 60)) << encoder.error().toStdString();
    }
    const QByteArray a = contents(dir.filePath("a.mp4"));
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a, contents(dir.filePath("b.mp4")));
}

// The sound ends early and is closed with its last sample; the pictures go on. A time past
// the end, infinity included, hands over what is left, and closing happens once.
TEST(PromoEncoder, SoundShorterThanTheVideo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("short.mp4");
    Encoder encoder(path, QSizeF(64, 48), tone(0.3));
    ASSERT_TRUE(encoder.feedSound(0.05));
    EXPECT_EQ(encoder.soundFrames(), std::size_t(0.05 * 44100));
    EXPECT_FALSE(encoder.soundFinished());
    ASSERT_TRUE(encoder.feedSound(INFINITY));
    EXPECT_EQ(encoder.soundFrames(), std::size_t(0.3 * 44100));
    EXPECT_TRUE(encoder.soundFinished());
    ASSERT_TRUE(encoder.feedSound(INFINITY));
    ASSERT_TRUE(encoder.feedSound(NAN));
    ASSERT_TRUE(encode(encoder, 60)) << encoder.error().toStdString();
    const Probe p = probe(path);
    EXPECT_EQ(p.frames.size(), 60u);
    EXPECT_NEAR(p.audioSeconds, 0.3, 0.05);
}

TEST(PromoEncoder, AFileThatCannotBeOpenedIsAnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/x.mp4");
    Encoder encoder(path, QSizeF(64, 48), tone(0.1));
    EXPECT_FALSE(encoder.ok());
    EXPECT_TRUE(encoder.error().startsWith("promo: cannot write " + path))
        << encoder.error().toStdString();
    EXPECT_FALSE(encoder.beginFrame(0));
    EXPECT_FALSE(encoder.finish());
}

// A file that can't be put in place is reported, and nothing of it is left behind.
TEST(PromoEncoder, AFinalWriteThatFailsLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("taken.mp4");
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    Encoder encoder(path, QSizeF(64, 48), tone(0.2));
    ASSERT_TRUE(encoder.ok()) << encoder.error().toStdString();
    EXPECT_FALSE(encode(encoder, 12));
    EXPECT_TRUE(encoder.error().startsWith("promo: writing failed: "))
        << encoder.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path + ".part"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(PromoEncoder, AnEncoderDroppedBeforeItFinishedLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dropped.mp4");
    {
        Encoder encoder(path, QSizeF(64, 48), tone(1));
        ASSERT_TRUE(encoder.beginFrame(0));
        ASSERT_TRUE(encoder.endFrame(0));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}
