/*
 * Encodes short clips with the video encoder and reads the files back to check their format,
 * timing and box order. A helper feeds frames in the order the encoder needs: begin a frame, paint
 * its canvas, end it, and finish after the last one. The other tests cover repeatable output,
 * sound shorter than the pictures, and the three ways a file can fail to appear: it can't be
 * opened, can't be put in place, or the encoder is dropped early.
 */
#include "tools/PromoEncoder.h"

#include "scene/sound/Sounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <numbers>

using PromoVideo::Encoder;

namespace {

// What libavformat reads back from a written file.
struct Probe {
    // Stays false when opening or reading the streams fails, and the rest then says little about
    // the file.
    bool opened = false;
    AVCodecID video = AV_CODEC_ID_NONE;
    int profile = 0;
    int format = -1;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    int width = 0;
    int height = 0;
    AVRational rate{0, 1};
    std::vector<std::int64_t> frames; // picture numbers from the packets' times, sorted
    int keyGap = 0;                   // the most packets from one key frame to the next
    AVCodecID audio = AV_CODEC_ID_NONE;
    int channels = 0;
    int sampleRate = 0;
    double audioSeconds = 0;
    std::vector<std::string> boxes; // the file's top-level boxes in order
};

// Takes stream data and packet times from libavformat without decoding, then walks the raw bytes
// for the box order, which needs the file itself.
Probe probe(const QString& path)
{
    Probe p;
    AVFormatContext* file = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&file, name.constData(), nullptr, nullptr) < 0)
        return p;
    p.opened = avformat_find_stream_info(file, nullptr) >= 0;
    int videoIndex = -1;
    int audioIndex = -1;
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVCodecParameters* par = file->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            videoIndex = int(i);
            p.video = par->codec_id;
            p.profile = par->profile;
            p.format = par->format;
            p.primaries = par->color_primaries;
            p.transfer = par->color_trc;
            p.matrix = par->color_space;
            p.range = par->color_range;
            p.width = par->width;
            p.height = par->height;
            p.rate = file->streams[i]->avg_frame_rate;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioIndex = int(i);
            p.audio = par->codec_id;
            p.channels = par->ch_layout.nb_channels;
            p.sampleRate = par->sample_rate;
        }
    }
    AVPacket* packet = av_packet_alloc();
    int sinceKey = 0;
    std::int64_t audioEnd = 0;
    while (av_read_frame(file, packet) >= 0) {
        if (packet->stream_index == videoIndex) {
            const AVRational tb = file->streams[videoIndex]->time_base;
            // Rescaling to 1/60 s makes the time a picture number: a packet at 0.5 s becomes 30.
            p.frames.push_back(av_rescale_q(packet->pts, tb, AVRational{1, 60}));
            // Counts the key frame as 1, so a key every 60 packets gives 60, the largest gap the
            // test allows.
            sinceKey = (packet->flags & AV_PKT_FLAG_KEY) ? 1 : sinceKey + 1;
            p.keyGap = std::max(p.keyGap, sinceKey);
        } else if (packet->stream_index == audioIndex) {
            // Takes the latest packet end, as the start of the last packet would leave out its own
            // length.
            audioEnd = std::max(audioEnd, packet->pts + packet->duration);
            p.audioSeconds = double(audioEnd) * av_q2d(file->streams[audioIndex]->time_base);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&file);
    // Sorted because packets come in decoding order, not in the order they are shown.
    std::sort(p.frames.begin(), p.frames.end());

    QFile raw(path);
    if (raw.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = raw.readAll();
        qint64 at = 0;
        while (at + 8 <= bytes.size()) {
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
            // The first 4 bytes are the box size, highest byte first, with the 8-byte header
            // included; the name follows them.
            std::uint64_t size = std::uint64_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
            p.boxes.emplace_back(bytes.constData() + at + 4, 4);
            // Size 1 marks a large box whose 64-bit size comes right after the name.
            if (size == 1 && at + 16 <= bytes.size()) {
                size = 0;
                for (int k = 8; k < 16; ++k)
                    size = size << 8 | b[k];
            }
            // Size 0 means up to the end of the file, and a step of 0 would loop forever.
            if (size < 8)
                break;
            at += qint64(size);
        }
    }
    return p;
}

// A soundtrack of a 440 Hz tone, interleaved stereo.
std::shared_ptr<const std::vector<std::int16_t>> tone(double seconds)
{
    // Two values per sample time; a part of a sample is cut off, as in the counts the tests
    // expect.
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
    // Returns false at the first step that fails, and the caller reads the reason from error(). It
    // finishes the encoder itself, so an encoder can go through here only once.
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
        // The square moves 4 pixels per frame and wraps at the right edge, so neighbouring frames
        // differ.
        p.fillRect(QRect(n * 4 % canvas.width(), canvas.height() / 3, 40, 40),
                   QColor(250, 160, 40));
        // The painter has to let go of the canvas before endFrame takes the picture.
        p.end();
        if (!encoder.endFrame(n))
            return false;
    }
    return encoder.finish();
}

// A file that can't be read looks like an empty one, so check for empty before comparing two.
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
        // The inner block destroys the encoder before the file is looked at. The size is given in
        // points and comes out at 3 pixels each: 640 x 360 becomes 1920 x 1080.
        Encoder encoder(path, QSizeF(640, 360), tone(2));
        ASSERT_TRUE(encoder.ok()) << encoder.error().toStdString();
        EXPECT_EQ(encoder.pixels(), QSize(1920, 1080));
        ASSERT_TRUE(encode(encoder, 120)) << encoder.error().toStdString();
    }
    // The working name must be gone once the file has its final one.
    EXPECT_FALSE(QFileInfo::exists(path + ".part"));
    const Probe p = probe(path);
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.video, AV_CODEC_ID_H264);
    EXPECT_EQ(p.profile, FF_PROFILE_H264_HIGH);
    EXPECT_EQ(p.format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(p.primaries, AVCOL_PRI_BT709);
    EXPECT_EQ(p.transfer, AVCOL_TRC_BT709);
    EXPECT_EQ(p.matrix, AVCOL_SPC_BT709);
    EXPECT_EQ(p.range, AVCOL_RANGE_MPEG);
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.height, 1080);
    EXPECT_EQ(av_q2d(p.rate), 60);
    std::vector<std::int64_t> expected(120);
    for (int n = 0; n < 120; ++n)
        expected[std::size_t(n)] = n;
    // Equal lists mean 120 pictures with none missing, doubled or late.
    EXPECT_EQ(p.frames, expected); // frame n shows at n/60 s
    EXPECT_LE(p.keyGap, 60);
    EXPECT_EQ(p.audio, AV_CODEC_ID_AAC);
    EXPECT_EQ(p.channels, 2);
    EXPECT_EQ(p.sampleRate, 44100);
    EXPECT_NEAR(p.audioSeconds, 2, 0.05);
    const auto moov = std::find(p.boxes.begin(), p.boxes.end(), "moov");
    const auto mdat = std::find(p.boxes.begin(), p.boxes.end(), "mdat");
    ASSERT_NE(moov, p.boxes.end());
    ASSERT_NE(mdat, p.boxes.end());
    EXPECT_LT(moov, mdat);
}

TEST(PromoEncoder, TheSameFramesAndSoundGiveTheSameFile)
{
    QTemporaryDir dir;
    // Both encoders share one soundtrack, so only the encoding itself could make the files differ.
    const auto sound = tone(1);
    for (const char* name : {"a.mp4", "b.mp4"}) {
        Encoder encoder(dir.filePath(name), QSizeF(120, 90), sound);
        ASSERT_TRUE(encode(encoder, 60)) << encoder.error().toStdString();
    }
    const QByteArray a = contents(dir.filePath("a.mp4"));
    // Without this check two unreadable files would count as equal.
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
    // Sound may be fed before the first frame; 0.05 s is 2205 sample pairs.
    ASSERT_TRUE(encoder.feedSound(0.05));
    EXPECT_EQ(encoder.soundFrames(), std::size_t(0.05 * 44100));
    EXPECT_FALSE(encoder.soundFinished());
    // Infinity asks for more than there is, so the count must stop at the length of the
    // soundtrack.
    ASSERT_TRUE(encoder.feedSound(INFINITY));
    EXPECT_EQ(encoder.soundFrames(), std::size_t(0.3 * 44100));
    EXPECT_TRUE(encoder.soundFinished());
    ASSERT_TRUE(encoder.feedSound(INFINITY));
    // NaN compares false with every number, so it needs a case of its own; with the sound closed
    // it must do nothing and still succeed.
    ASSERT_TRUE(encoder.feedSound(NAN));
    // A full second of pictures goes in after the sound was closed at 0.3 s.
    ASSERT_TRUE(encode(encoder, 60)) << encoder.error().toStdString();
    const Probe p = probe(path);
    EXPECT_EQ(p.frames.size(), 60u);
    EXPECT_NEAR(p.audioSeconds, 0.3, 0.05);
}

TEST(PromoEncoder, AFileThatCannotBeOpenedIsAnError)
{
    QTemporaryDir dir;
    // The folder "missing" is never made, so the file can't be created.
    const QString path = dir.filePath("missing/x.mp4");
    Encoder encoder(path, QSizeF(64, 48), tone(0.1));
    EXPECT_FALSE(encoder.ok());
    EXPECT_TRUE(encoder.error().startsWith("promo: cannot write " + path))
        << encoder.error().toStdString();
    // After a failed start the later calls must return false too, without the caller having to ask
    // ok() first.
    EXPECT_FALSE(encoder.beginFrame(0));
    EXPECT_FALSE(encoder.finish());
}

// A file that can't be put in place is reported, and nothing of it is left behind.
TEST(PromoEncoder, AFinalWriteThatFailsLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("taken.mp4");
    // A folder with something in it stands where the video should go, so a file can't be moved
    // over it.
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    Encoder encoder(path, QSizeF(64, 48), tone(0.2));
    // The start succeeds all the same; the trouble shows only when the finished file is put in
    // place.
    ASSERT_TRUE(encoder.ok()) << encoder.error().toStdString();
    EXPECT_FALSE(encode(encoder, 12));
    EXPECT_TRUE(encoder.error().startsWith("promo: writing failed: "))
        << encoder.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path + ".part"));
    // The folder that was in the way must survive the failed attempt.
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(PromoEncoder, AnEncoderDroppedBeforeItFinishedLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dropped.mp4");
    {
        // The block ends without finish(), which leaves the cleaning up to the destructor.
        Encoder encoder(path, QSizeF(64, 48), tone(1));
        ASSERT_TRUE(encoder.beginFrame(0));
        ASSERT_TRUE(encoder.endFrame(0));
    }
    // Listing the whole folder catches a leftover under any name, the working one included.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}
