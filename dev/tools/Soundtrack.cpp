// Writes the teaser's soundtrack to look at and listen to: a WAV file, its level over time
// and its spectrogram as PNGs, with the sound events given on the command line (effect@time,
// for example click@1.65 click@6.9 blow@6.9 click@9.35) or those the script nominally makes.
#include "tools/PromoMix.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <fftw3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

using namespace PromoVideo;

// Sound events from the command line are scored into interleaved 16-bit stereo samples, which are
// written as a WAV file, measured for peak and silence, and drawn as two pictures. Both drawing
// functions read the samples in left and right pairs, so a frame is two entries and the frame
// count is half the vector's size. This one draws level against time, fitting any duration into a
// fixed width, while the spectrogram grows wider with the sound.
static QImage levels(const std::vector<std::int16_t>& s, double rate)
{
    const int w = 1500, h = 300;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(20, 20, 24));
    QPainter p(&img);
    const std::size_t frames = s.size() / 2;
    // Levels in dBFS, from -60 to 0.
    (void)rate;
    // Zero has no logarithm, so it is given -120 and clamped to the bottom row. An amplitude of
    // 0.1 is -20 dB, two thirds of the way up, at about y = 99.7.
    const auto y = [&](double v) {
        double db = v > 0 ? 20 * std::log10(v) : -120;
        return h - 1 - (std::clamp(db, -60.0, 0.0) + 60) / 60 * (h - 1);
    };
    for (int db = -60; db <= 0; db += 6) {
        p.setPen(QColor(60, 60, 70));
        double yy = h - 1 - (db + 60) / 60.0 * (h - 1);
        p.drawLine(0, int(yy), w, int(yy));
    }
    // One column per pixel: the peak and RMS of its stretch of samples.
    for (int x = 0; x < w; ++x) {
        // Each stretch ends where the next begins, so no frame is skipped or counted twice. With
        // fewer frames than columns some stretches are empty, which is why the RMS below checks
        // count.
        const std::size_t from = frames * x / w, to = frames * (x + 1) / w;
        double peak = 0, sum = 0;
        std::size_t count = 0;
        for (std::size_t i = from; i < to; ++i) {
            for (int ch = 0; ch < 2; ++ch) {
                double v = s[2 * i + ch] / 32768.0;
                peak = std::max(peak, std::abs(v));
                sum += v * v;
                ++count;
            }
        }
        p.setPen(QColor(120, 160, 255));
        p.drawLine(QPointF(x + 0.5, h - 1), QPointF(x + 0.5, y(peak)));
        p.setPen(QColor(255, 200, 90));
        // Drawn over the peak line: the RMS never exceeds the peak, so the peak's colour stays
        // visible above it.
        p.drawLine(QPointF(x + 0.5, h - 1),
                   QPointF(x + 0.5, y(count ? std::sqrt(sum / count) : 0)));
    }
    return img;
}

static QImage spectrogram(const std::vector<std::int16_t>& s, double rate)
{
    // Each column analyses 2048 frames but moves on by 256, so neighbouring windows share seven
    // eighths of their frames.
    const int N = 2048, hop = 256;
    const std::size_t frames = s.size() / 2;
    const int cols = int(frames / hop);
    const int rows = 400;
    QImage img(cols, rows, QImage::Format_RGB32);
    float* in = fftwf_alloc_real(N);
    // A real transform of N values yields N / 2 + 1 separate bins, from zero to half the sample
    // rate.
    fftwf_complex* out = fftwf_alloc_complex(N / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(N, in, out, FFTW_ESTIMATE);
    for (int c = 0; c < cols; ++c) {
        for (int i = 0; i < N; ++i) {
            std::size_t at = std::size_t(c) * hop + i;
            // Dividing the sum by 65536 both averages the two channels and scales them to the
            // range -1 to 1. Windows that reach past the end are filled with zeros.
            double v = at < frames ? (s[2 * at] + s[2 * at + 1]) / 65536.0 : 0;
            // A Hann window fades both ends to zero, which keeps the cut edges from smearing
            // energy over the spectrum.
            in[i] = float(v * (0.5 - 0.5 * std::cos(2 * M_PI * i / N)));
        }
        fftwf_execute(plan);
        for (int r = 0; r < rows; ++r) {
            // log frequency axis 30 Hz ... 20 kHz
            double f = 30 * std::pow(20000.0 / 30, double(rows - 1 - r) / (rows - 1));
            // At a rate of 44100, 1000 Hz falls at 46.4 and so reads bin 46. The limit keeps the
            // index inside the output at low rates.
            int bin = std::min(N / 2, int(f / rate * N));
            // A full-scale sine centred on a bin reaches N / 4 after the Hann window, so this
            // scales it to 1, or 0 dB.
            double m = std::hypot(out[bin][0], out[bin][1]) / (N / 4);
            // The small addend keeps the logarithm finite for an empty bin, at -180 dB.
            double db = 20 * std::log10(m + 1e-9);
            double u = std::clamp((db + 100) / 100, 0.0, 1.0);
            img.setPixel(c, r,
                         qRgb(int(255 * std::pow(u, 0.8)), int(255 * u * u),
                              int(255 * std::pow(u, 3) + 60 * (1 - u))));
        }
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    return img;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::string dir = argc > 1 ? argv[1] : ".";
    double duration = 15;
    std::vector<SoundEvent> events;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto at = a.find('@');
        // This option adds no event, so giving only a duration still leaves the default events in
        // use.
        if (a.rfind("seconds=", 0) == 0) {
            duration = std::stod(a.substr(8));
            continue;
        }
        if (at == std::string::npos)
            continue;
        // Any effect name other than blow counts as a click.
        events.push_back({a.substr(0, at) == "blow" ? Sounds::Effect::blow : Sounds::Effect::click,
                          std::stod(a.substr(at + 1))});
    }
    if (events.empty())
        events = {{Sounds::Effect::click, 1.65},
                  {Sounds::Effect::click, 6.9},
                  {Sounds::Effect::blow, 6.9},
                  {Sounds::Effect::click, 9.35}};
    auto start = std::chrono::steady_clock::now();
    Soundtrack track = scoreSoundtrack(events, duration);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("soundtrack: %zu samples in %.2f s\n", track.samples.size(), secs);
    auto wav = Mix::wav(track.samples, Sounds::rate);
    std::ofstream(dir + "/soundtrack.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    int peak = 0, longestQuiet = 0, quiet = 0;
    for (std::size_t i = 0; i < track.samples.size() / 2; ++i) {
        // The samples widen to int before abs, so -32768 gives 32768 and a peak of exactly 0 dBFS.
        int v = std::max(std::abs(track.samples[2 * i]), std::abs(track.samples[2 * i + 1]));
        peak = std::max(peak, v);
        // -60 dBFS is 32768 / 1000, about 32.8, so 33 is the first value above it. Either channel
        // reaching it ends the quiet run.
        quiet = v < 33 ? quiet + 1 : 0; // under -60 dBFS
        longestQuiet = std::max(longestQuiet, quiet);
    }
    std::printf("peak %d (%.2f dBFS), longest stretch under -60 dBFS: %.3f s\n", peak,
                20 * std::log10(peak / 32768.0), longestQuiet / Sounds::rate);
    levels(track.samples, Sounds::rate).save(QString::fromStdString(dir + "/levels.png"));
    spectrogram(track.samples, Sounds::rate).save(QString::fromStdString(dir + "/spectrogram.png"));
    return 0;
}
