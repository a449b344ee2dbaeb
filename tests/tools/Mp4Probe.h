// What libavformat reads back from an MP4 file the teaser wrote, and the checks every teaser
// video must pass.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// What libavformat reads back from a written file.
struct Probe {
    // Stays false when the file can't be opened or its streams can't be read; check it before the
    // other fields.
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

// Reads the file twice: through libavformat for the streams and packet times, without decoding
// anything, and then as raw bytes for the order of the boxes. A file that can't be opened gives
// back the defaults.
inline Probe probe(const QString& path)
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
    // One packet is reused for the whole file, so each round has to release its data before the
    // next read.
    AVPacket* packet = av_packet_alloc();
    int sinceKey = 0;
    std::int64_t audioEnd = 0;
    while (av_read_frame(file, packet) >= 0) {
        if (packet->stream_index == videoIndex) {
            const AVRational tb = file->streams[videoIndex]->time_base;
            // Turns the packet's time into a picture number by counting in 1/60 s. With a time
            // base of 1/15360, a time of 512 becomes 512 x 60 / 15360 = 2.
            p.frames.push_back(av_rescale_q(packet->pts, tb, AVRational{1, 60}));
            // The key frame itself counts as 1, so keys at packets 0 and 60 give a gap of 60. The
            // packets after the last key count too.
            sinceKey = (packet->flags & AV_PKT_FLAG_KEY) ? 1 : sinceKey + 1;
            p.keyGap = std::max(p.keyGap, sinceKey);
        } else if (packet->stream_index == audioIndex) {
            // The end of a packet is its start plus its length; the latest end, in seconds, is how
            // long the sound lasts.
            audioEnd = std::max(audioEnd, packet->pts + packet->duration);
            p.audioSeconds = double(audioEnd) * av_q2d(file->streams[audioIndex]->time_base);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&file);
    // Packets arrive in decoding order, which differs from showing order when pictures refer to
    // later ones.
    std::sort(p.frames.begin(), p.frames.end());

    QFile raw(path);
    if (raw.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = raw.readAll();
        qint64 at = 0;
        // A box starts with a 4-byte size, highest byte first, and a 4-byte name. The size
        // includes this header, so adding it leads to the next box.
        while (at + 8 <= bytes.size()) {
            const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
            std::uint64_t size = std::uint64_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
            p.boxes.emplace_back(bytes.constData() + at + 4, 4);
            // A size of 1 says that the real size follows the name as 8 bytes.
            if (size == 1 && at + 16 <= bytes.size()) {
                size = 0;
                for (int k = 8; k < 16; ++k)
                    size = size << 8 | b[k];
            }
            // A size of 0 means the box runs to the end of the file. Anything below the 8 header
            // bytes would also keep the loop from moving on properly, so the walk ends here, with
            // the name already noted.
            if (size < 8)
                break;
            at += qint64(size);
        }
    }
    return p;
}

// H.264 High in yuv420p, BT.709 tagged at limited range, `frames` pictures numbered 0, 1, ...
// at 60 per second with a key frame at least every 60, stereo AAC at 44.1 kHz lasting about
// `seconds`, and the index before the media data.
inline void expectTeaserVideo(const Probe& p, QSize pixels, int frames, double seconds)
{
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.video, AV_CODEC_ID_H264);
    EXPECT_EQ(p.profile, FF_PROFILE_H264_HIGH);
    EXPECT_EQ(p.format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(p.primaries, AVCOL_PRI_BT709);
    EXPECT_EQ(p.transfer, AVCOL_TRC_BT709);
    EXPECT_EQ(p.matrix, AVCOL_SPC_BT709);
    EXPECT_EQ(p.range, AVCOL_RANGE_MPEG);
    EXPECT_EQ(QSize(p.width, p.height), pixels);
    EXPECT_EQ(av_q2d(p.rate), 60);
    std::vector<std::int64_t> expected(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n)
        expected[std::size_t(n)] = n;
    // Comparing the whole list catches missing, doubled and extra pictures at once.
    EXPECT_EQ(p.frames, expected); // frame n shows at n/60 s
    EXPECT_LE(p.keyGap, 60);
    EXPECT_EQ(p.audio, AV_CODEC_ID_AAC);
    EXPECT_EQ(p.channels, 2);
    EXPECT_EQ(p.sampleRate, 44100);
    // An AAC frame holds 1024 samples, about 23 ms, so padding may lengthen the sound a little.
    EXPECT_NEAR(p.audioSeconds, seconds, 0.05);
    const auto moov = std::find(p.boxes.begin(), p.boxes.end(), "moov");
    const auto mdat = std::find(p.boxes.begin(), p.boxes.end(), "mdat");
    ASSERT_NE(moov, p.boxes.end());
    ASSERT_NE(mdat, p.boxes.end());
    // With the index in front, a player can start before it has the whole file.
    EXPECT_LT(moov, mdat);
}
