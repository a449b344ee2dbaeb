// An MP4 file written with FFmpeg's libraries: H.264 from libx264, fed premultiplied BGRA
// pictures that swscale converts to BT.709 limited-range 4:2:0, and AAC from FFmpeg's own
// encoder, fed interleaved 16-bit stereo. Packets are interleaved by time and the index is
// moved to the front of the file when it is finished. Calls block until their data is encoded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Mp4Writer {
public:
    struct Settings {
        int width = 0;
        int height = 0;
        int fps = 60;
        std::int64_t videoBitRate = 0; // average, bits per second
        int keyInterval = 60;          // at most this many frames from one key frame to the next
        std::string preset;            // x264's speed preset
        // x264's threads: fixed, because the stream x264 makes depends on their number. Only
        // one gives the same stream on every run, since the average rate is held by a buffer
        // model that threads update in no fixed order.
        int threads = 1;
        int sampleRate = 44100;
        std::int64_t audioBitRate = 0;
    };

    // Null, with the reason in `error`, when the file or an encoder can't be set up.
    static std::unique_ptr<Mp4Writer> open(const std::string& path, const Settings& settings,
                                           std::string& error);
    ~Mp4Writer();
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    // Picture n, shown at n / fps: width x height pixels, bytesPerLine apart.
    bool writeVideo(const std::uint8_t* bgra, int bytesPerLine, std::int64_t n);
    // Sound frames (left, right pairs) following those written before.
    bool writeAudio(const std::int16_t* samples, std::size_t frames);
    // No more sound: what is buffered is encoded.
    bool endAudio();
    // No more pictures: everything left is encoded and the file is closed.
    bool finish();

    // Why the last call failed.
    const std::string& error() const { return why; }

    struct Codecs;

private:
    explicit Mp4Writer(std::unique_ptr<Codecs> codecs);
    bool fail(const std::string& what, int code);

    std::unique_ptr<Codecs> c;
    std::string why;
};
