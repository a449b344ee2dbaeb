// Measures what the teaser's encoding costs, to choose x264's preset and to compare the
// encoder with the ffmpeg program on the same frames.
//   dev_PromoEncodeCost run DIR PRESET THREADS [SECONDS]
//       the four outputs as the run makes them (frames drawn without lamps) into DIR
//   dev_PromoEncodeCost frames DIR COUNT
//       the first COUNT frames of the 16x9 English video as raw BGRA (DIR/frames.bgra) and the
//       soundtrack as raw 16-bit stereo (DIR/sound.s16), for ffmpeg to read
//   dev_PromoEncodeCost encode DIR COUNT PRESET THREADS
//       the encoder alone on those raw frames, into DIR/encoder.mp4
// The ffmpeg program on the same frames and settings (its streams come out bit for bit the
// same as the encoder's):
//   ffmpeg -y -f rawvideo -pix_fmt bgra -s 1920x1080 -framerate 60 -i DIR/frames.bgra
//     -f s16le -ar 44100 -ac 2 -i DIR/sound.s16 -filter_threads 1
//     -vf scale=out_color_matrix=bt709:out_range=tv:flags=bicubic+accurate_rnd+bitexact
//     -c:v libx264 -preset PRESET -profile:v high -b:v 24M -maxrate 24M -bufsize 48M -g 60
//     -threads THREADS -pix_fmt yuv420p -color_primaries bt709 -color_trc bt709
//     -colorspace bt709 -color_range tv -c:a aac -b:a 192k -movflags +faststart DIR/ffmpeg.mp4
#include "art/Image.h"
#include "art/Math.h"
#include "tools/PromoDesktop.h"
#include "tools/PromoEncoder.h"
#include "tools/PromoFrame.h"
#include "tools/PromoMix.h"

#include <QApplication>
#include <QFile>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace PromoVideo;

namespace {

double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

struct Clock {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = cpuSeconds();
    void report(const char* what) const
    {
        const double w =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        std::printf("%s: %.2f s wall, %.2f s CPU\n", what, w, cpuSeconds() - cpu);
    }
};

// What the script roughly shows at t, lamps left out.
Shot shotAt(double t)
{
    Shot shot;
    shot.dark = smoothstep(1.95, 2.35, t) - smoothstep(7.45, 7.85, t) + smoothstep(9.65, 10.05, t);
    shot.pointer = Vec2(2110 - 200 * smoothstep(0.55, 1.4, t) + 40 * std::sin(t),
                        300 - 200 * smoothstep(0.55, 1.4, t) + 60 * smoothstep(5.95, 6.6, t));
    return shot;
}

std::shared_ptr<const std::vector<std::int16_t>> soundtrack(double seconds)
{
    const SoundEvent events[] = {{Sounds::Effect::click, 1.65},
                                 {Sounds::Effect::click, 6.9},
                                 {Sounds::Effect::blow, 6.9},
                                 {Sounds::Effect::click, 9.35}};
    return std::make_shared<std::vector<std::int16_t>>(scoreSoundtrack(events, seconds).samples);
}

Art artFor(Lang lang, const Format& format)
{
    return Art{desktop(lang, false), desktop(lang, true), night(format)};
}

int run(const QString& dir, const char* preset, int threads, double seconds)
{
    const Clock start;
    const auto sound = soundtrack(seconds);
    struct Output {
        Lang lang;
        const Format* format;
        Art art;
        std::unique_ptr<Encoder> encoder;
    };
    std::vector<Output> outputs;
    for (Lang lang : langs) {
        for (const Format& format : formats()) {
            outputs.push_back(
                {lang, &format, artFor(lang, format),
                 std::make_unique<Encoder>(dir + "/" + videoName(lang, format), format.size, sound,
                                           Encoder::Speed{preset, threads})});
        }
    }
    start.report("soundtrack and art");
    const Clock frames;
    const PromoMusic::Beats beats;
    for (int n = 0; n < frameCount(seconds); ++n) {
        const double t = double(n) / fps;
        const Shot shot = shotAt(t);
        for (Output& out : outputs) {
            if (!out.encoder->beginFrame(n)) {
                std::fprintf(stderr, "%s\n", qUtf8Printable(out.encoder->error()));
                return 1;
            }
            paintImage(out.encoder->canvas(), scale,
                       [&](Canvas& c) { draw(c, shot, out.lang, *out.format, out.art, beats, t); });
            out.encoder->endFrame(n);
        }
    }
    for (Output& out : outputs) {
        if (!out.encoder->finish())
            std::fprintf(stderr, "%s\n", qUtf8Printable(out.encoder->error()));
    }
    frames.report("frames and encoding");
    std::printf("drawing thread: %.2f s CPU\n", cpuSeconds(RUSAGE_THREAD));
    start.report("whole run");
    return 0;
}

int writeFrames(const QString& dir, int count)
{
    const Format& format = formats()[0];
    const Art art = artFor(Lang::en, format);
    const PromoMusic::Beats beats;
    QFile raw(dir + "/frames.bgra");
    if (!raw.open(QIODevice::WriteOnly))
        return 1;
    QImage canvas(int(format.size.width() * scale), int(format.size.height() * scale),
                  QImage::Format_ARGB32_Premultiplied);
    for (int n = 0; n < count; ++n) {
        const double t = double(n) / fps;
        canvas.fill(Qt::transparent);
        paintImage(canvas, scale,
                   [&](Canvas& c) { draw(c, shotAt(t), Lang::en, format, art, beats, t); });
        raw.write(reinterpret_cast<const char*>(canvas.constBits()), canvas.sizeInBytes());
    }
    const auto sound = soundtrack(double(count) / fps);
    QFile pcm(dir + "/sound.s16");
    if (!pcm.open(QIODevice::WriteOnly))
        return 1;
    pcm.write(reinterpret_cast<const char*>(sound->data()), qint64(sound->size() * 2));
    return 0;
}

int encode(const QString& dir, int count, const char* preset, int threads)
{
    QFile raw(dir + "/frames.bgra");
    QFile pcm(dir + "/sound.s16");
    if (!raw.open(QIODevice::ReadOnly) || !pcm.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray soundBytes = pcm.readAll();
    auto sound = std::make_shared<std::vector<std::int16_t>>(std::size_t(soundBytes.size() / 2));
    std::memcpy(sound->data(), soundBytes.constData(), sound->size() * 2);
    const uchar* frames = raw.map(0, raw.size());
    const Clock start;
    Encoder encoder(dir + "/encoder.mp4", formats()[0].size, sound,
                    Encoder::Speed{preset, threads});
    for (int n = 0; n < count; ++n) {
        if (!encoder.beginFrame(n))
            break;
        QImage& canvas = encoder.canvas();
        std::memcpy(canvas.bits(), frames + qint64(n) * canvas.sizeInBytes(),
                    std::size_t(canvas.sizeInBytes()));
        encoder.endFrame(n);
    }
    if (!encoder.finish())
        std::fprintf(stderr, "%s\n", qUtf8Printable(encoder.error()));
    start.report("encoder");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string mode = argc > 2 ? argv[1] : "";
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == "run" && argc > 4)
        return run(dir, argv[3], std::atoi(argv[4]), argc > 5 ? std::atof(argv[5]) : 15);
    if (mode == "frames" && argc > 3)
        return writeFrames(dir, std::atoi(argv[3]));
    if (mode == "encode" && argc > 5)
        return encode(dir, std::atoi(argv[3]), argv[4], std::atoi(argv[5]));
    std::fprintf(stderr, "usage: see the comment at the top of dev/tools/PromoEncodeCost.cpp\n");
    return 2;
}
