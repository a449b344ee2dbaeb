/*
 * Encodes pictures and sound and muxes both into one MP4. Setup gathers the encoders, streams,
 * converter and file in one Codecs object, whose destructor also cleans up after a failed setup.
 * Each write converts its input to what the encoder takes, sends a frame and drains the finished
 * packets into the file; sound is held back until it fills an encoder frame. finish comes last: it
 * flushes sound, then pictures, then writes the trailer and closes the file.
 */
#include "platform/ffmpeg/Mp4Writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <vector>

namespace {

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Owns the FFmpeg objects of one file. The two streams belong to the format context and are freed
// with it. The free calls accept null, so a partly built set can be destroyed too.
struct Mp4Writer::Codecs {
    AVFormatContext* file = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* convert = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    bool audioEnded = false;
    bool finished = false;
    // Position of the next sound frame in samples, the unit of the audio encoder's time base: with
    // 1024-sample frames it runs 0, 1024, 2048.
    std::int64_t soundPts = 0;
    std::vector<float> left; // sound not yet a whole encoder frame
    std::vector<float> right;

    ~Codecs()
    {
        sws_freeContext(convert);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (file) {
            // avformat_free_context does not close the file, so that comes first; after a
            // completed finish, pb is already null and is not closed twice.
            if (file->pb)
                avio_closep(&file->pb);
            avformat_free_context(file);
        }
    }

    // Every packet the encoder has ready, into the file.
    int drain(AVCodecContext* codec, AVStream* stream)
    {
        for (;;) {
            int result = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input, EOF that it is fully flushed; neither is
            // a failure.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return 0;
            if (result < 0)
                return result;
            // libx264 leaves the duration out, and the file's last picture would get none.
            if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1;
            // The muxer may pick its own stream time base when the header is written. From 1/60 to
            // 1/15360, for example, picture 3 goes from pts 3 to 768.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, ready for the next round.
            result = av_interleaved_write_frame(file, packet);
            if (result < 0)
                return result;
        }
    }

    // Encodes one frame of the given length from the front of left and right, filling up with
    // silence when fewer are buffered. With 476 buffered and 1024 asked for, 476 are copied and
    // 548 zeros follow.
    int sendSound(int samples)
    {
        // The encoder may still hold the last buffer, so each frame gets a new one; unref also
        // resets the fields, which is why they are all set again.
        av_frame_unref(sound);
        sound->format = AV_SAMPLE_FMT_FLTP;
        sound->sample_rate = audio->sample_rate;
        sound->nb_samples = samples;
        int result = av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        if (result >= 0)
            result = av_frame_get_buffer(sound, 0);
        if (result < 0)
            return result;
        const auto count = std::min<std::size_t>(std::size_t(samples), left.size());
        float* l = reinterpret_cast<float*>(sound->data[0]);
        float* r = reinterpret_cast<float*>(sound->data[1]);
        std::copy_n(left.begin(), count, l);
        std::copy_n(right.begin(), count, r);
        std::fill(l + count, l + samples, 0.0f);
        std::fill(r + count, r + samples, 0.0f);
        left.erase(left.begin(), left.begin() + std::ptrdiff_t(count));
        right.erase(right.begin(), right.begin() + std::ptrdiff_t(count));
        sound->pts = soundPts;
        soundPts += samples;
        result = avcodec_send_frame(audio, sound);
        return result < 0 ? result : drain(audio, audioStream);
    }
};

Mp4Writer::Mp4Writer(std::unique_ptr<Codecs> codecs)
    : c(std::move(codecs))
{
}

Mp4Writer::~Mp4Writer() = default;

bool Mp4Writer::fail(const std::string& what, int code)
{
    why = what + ": " + errorText(code);
    return false;
}

std::unique_ptr<Mp4Writer> Mp4Writer::open(const std::string& path, const Settings& settings,
                                           std::string& error)
{
    // The libraries' notes and statistics are not the run's progress lines; errors come back
    // through the results.
    av_log_set_level(AV_LOG_ERROR);
    auto c = std::make_unique<Codecs>();
    // A code of 0 means there is no FFmpeg error to quote, so the message stands alone. Returning
    // null lets c free whatever was set up so far.
    const auto failed = [&](const std::string& what, int code) {
        error = code ? what + ": " + errorText(code) : what;
        return nullptr;
    };

    int result = avformat_alloc_output_context2(&c->file, nullptr, "mp4", path.c_str());
    if (result < 0 || !c->file)
        return failed("no MP4 writer", result);

    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264)
        return failed("this FFmpeg has no libx264 encoder", 0);
    c->video = avcodec_alloc_context3(x264);
    c->video->width = settings.width;
    c->video->height = settings.height;
    c->video->time_base = AVRational{1, settings.fps};
    c->video->framerate = AVRational{settings.fps, 1};
    c->video->pix_fmt = AV_PIX_FMT_YUV420P;
    c->video->bit_rate = settings.videoBitRate;
    // x264's average-rate control alone overshoots on simple pictures (by a sixth on the
    // teaser's); a buffer of two seconds at the average rate holds the file to it.
    c->video->rc_max_rate = settings.videoBitRate;
    c->video->rc_buffer_size = int(2 * settings.videoBitRate);
    c->video->gop_size = settings.keyInterval;
    c->video->thread_count = settings.threads;
    c->video->color_primaries = AVCOL_PRI_BT709;
    c->video->color_trc = AVCOL_TRC_BT709;
    c->video->colorspace = AVCOL_SPC_BT709;
    c->video->color_range = AVCOL_RANGE_MPEG;
    // MP4 keeps the codec headers in the file's description, not in the stream; the flag has to be
    // set before the encoder is opened.
    if (c->file->oformat->flags & AVFMT_GLOBALHEADER)
        c->video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* videoOptions = nullptr;
    av_dict_set(&videoOptions, "preset", settings.preset.c_str(), 0);
    av_dict_set(&videoOptions, "profile", "high", 0);
    result = avcodec_open2(c->video, x264, &videoOptions);
    av_dict_free(&videoOptions);
    if (result < 0)
        return failed("the H.264 encoder does not start", result);

    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!aac)
        return failed("this FFmpeg has no AAC encoder", 0);
    c->audio = avcodec_alloc_context3(aac);
    c->audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->audio->sample_rate = settings.sampleRate;
    c->audio->bit_rate = settings.audioBitRate;
    c->audio->time_base = AVRational{1, settings.sampleRate};
    av_channel_layout_default(&c->audio->ch_layout, 2);
    if (c->file->oformat->flags & AVFMT_GLOBALHEADER)
        c->audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(c->audio, aac, nullptr);
    if (result < 0)
        return failed("the AAC encoder does not start", result);

    c->videoStream = avformat_new_stream(c->file, nullptr);
    c->audioStream = avformat_new_stream(c->file, nullptr);
    if (!c->videoStream || !c->audioStream)
        return failed("no room for the streams", AVERROR(ENOMEM));
    c->videoStream->time_base = c->video->time_base;
    c->audioStream->time_base = c->audio->time_base;
    result = avcodec_parameters_from_context(c->videoStream->codecpar, c->video);
    if (result >= 0)
        result = avcodec_parameters_from_context(c->audioStream->codecpar, c->audio);
    if (result < 0)
        return failed("the streams can't be described", result);

    c->convert =
        sws_getContext(settings.width, settings.height, AV_PIX_FMT_BGRA, settings.width,
                       settings.height, AV_PIX_FMT_YUV420P,
                       SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!c->convert)
        return failed("no picture converter from BGRA to 4:2:0", 0);
    // Full-range RGB in, BT.709 limited range out.
    sws_setColorspaceDetails(c->convert, sws_getCoefficients(SWS_CS_ITU709), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);

    c->picture = av_frame_alloc();
    c->sound = av_frame_alloc();
    c->packet = av_packet_alloc();
    if (!c->picture || !c->sound || !c->packet)
        return failed("out of memory", AVERROR(ENOMEM));
    c->picture->format = AV_PIX_FMT_YUV420P;
    c->picture->width = settings.width;
    c->picture->height = settings.height;
    result = av_frame_get_buffer(c->picture, 0);
    if (result < 0)
        return failed("no picture buffer", result);

    result = avio_open(&c->file->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0)
        return failed("the file can't be opened", result);
    AVDictionary* fileOptions = nullptr;
    // The index is complete only at the end, so av_write_trailer does the move and the file must
    // still be open then.
    av_dict_set(&fileOptions, "movflags", "+faststart", 0);
    result = avformat_write_header(c->file, &fileOptions);
    av_dict_free(&fileOptions);
    if (result < 0)
        return failed("the file's header can't be written", result);
    c->headerWritten = true;
    return std::unique_ptr<Mp4Writer>(new Mp4Writer(std::move(c)));
}

bool Mp4Writer::writeVideo(const std::uint8_t* bgra, int bytesPerLine, std::int64_t n)
{
    // The encoder may keep a reference to the picture sent before. This gives the converter a
    // buffer of its own, where writing in place could change a picture still waiting to be
    // encoded.
    int result = av_frame_make_writable(c->picture);
    if (result < 0)
        return fail("no picture buffer", result);
    const std::uint8_t* planes[] = {bgra};
    const int strides[] = {bytesPerLine};
    sws_scale(c->convert, planes, strides, 0, c->video->height, c->picture->data,
              c->picture->linesize);
    c->picture->pts = n;
    result = avcodec_send_frame(c->video, c->picture);
    if (result >= 0)
        result = c->drain(c->video, c->videoStream);
    return result < 0 ? fail("the picture was not taken", result) : true;
}

bool Mp4Writer::writeAudio(const std::int16_t* samples, std::size_t frames)
{
    // Sound arriving after endAudio is dropped and still counts as success, because a flushed
    // encoder takes no more frames.
    if (c->audioEnded)
        return true;
    for (std::size_t i = 0; i < frames; ++i) {
        // Maps 16-bit samples to -1 up to just below 1: -32768 gives -1.0, 16384 gives 0.5. Left
        // and right go to separate buffers because the encoder takes planar sound.
        c->left.push_back(float(samples[2 * i]) / 32768.0f);
        c->right.push_back(float(samples[2 * i + 1]) / 32768.0f);
    }
    const auto frameSize = std::size_t(c->audio->frame_size);
    // With a frame size of 1024, 1500 buffered samples give one frame and leave 476 for the next
    // call or endAudio.
    while (c->left.size() >= frameSize) {
        const int result = c->sendSound(int(frameSize));
        if (result < 0)
            return fail("the sound was not taken", result);
    }
    return true;
}

bool Mp4Writer::endAudio()
{
    if (c->audioEnded)
        return true;
    c->audioEnded = true;
    int result = 0;
    if (!c->left.empty()) {
        // A short last frame where the encoder takes one, else one padded with silence.
        const bool small = c->audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
        result = c->sendSound(small ? int(c->left.size()) : c->audio->frame_size);
    }
    // A null frame starts the flush; the drain after it then collects what the encoder still held,
    // until EOF.
    if (result >= 0)
        result = avcodec_send_frame(c->audio, nullptr);
    if (result >= 0)
        result = c->drain(c->audio, c->audioStream);
    return result < 0 ? fail("the sound was not taken", result) : true;
}

bool Mp4Writer::finish()
{
    if (c->finished)
        return true;
    // Set before the work, so a repeated call neither flushes the encoders nor writes the trailer
    // again.
    c->finished = true;
    if (!endAudio())
        return false;
    int result = avcodec_send_frame(c->video, nullptr);
    if (result >= 0)
        result = c->drain(c->video, c->videoStream);
    if (result < 0)
        return fail("the last pictures were not taken", result);
    // Both encoders must be drained by now: no packet can follow the trailer.
    result = av_write_trailer(c->file);
    if (result < 0)
        return fail("the file's index can't be written", result);
    // Closing flushes the last buffered bytes, so a write error can still show up here.
    result = avio_closep(&c->file->pb);
    if (result < 0)
        return fail("the file can't be closed", result);
    return true;
}
