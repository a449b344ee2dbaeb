// The teaser video mode from start to end: the soundtrack first, then either the WAV file
// alone, or the wait for the lamps' sprites, the art, the four outputs, the preroll and the
// frame loop.
#include "tools/PromoVideo.h"

#include "actions/Actions.h"
#include "art/Image.h"
#include "tools/Decimal.h"
#include "tools/PromoDesktop.h"
#include "tools/PromoEncoder.h"
#include "tools/PromoFrame.h"
#include "tools/PromoScene.h"
#include "tools/ToolOutput.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace PromoVideo {

namespace {

// Seconds the run waits for the Gourdlet's sprite frames before it gives up.
constexpr double spriteWait = 1200;

struct Output {
    Lang lang;
    const Format* format;
    Art art;
    std::unique_ptr<Encoder> encoder; // none in stills mode
};

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void complain(const QString& line)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
}

int writeSoundtrack(const QString& dir, const Soundtrack& track)
{
    const std::vector<std::uint8_t> wav = Mix::wav(track.samples, Sounds::rate);
    const QByteArray bytes(reinterpret_cast<const char*>(wav.data()), qsizetype(wav.size()));
    if (!ToolOutput::writeFile(bytes, dir + "/" + soundtrackName))
        return 1;
    std::string line = "promo: soundtrack.wav (clicks at ";
    for (std::size_t i = 0; i < track.clicks.size(); ++i) {
        if (i > 0)
            line += ", ";
        line += Decimal::fixed(track.clicks[i], 3);
    }
    say(line + " s)");
    return 0;
}

// Turns the event loop, which delivers the sprite frames rendered in the background, until
// both lamps have theirs. False after printing why when they never finish.
bool waitForLamps(const Scene& scene)
{
    QElapsedTimer since;
    since.start();
    while (!scene.ready()) {
        QEventLoop loop;
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
        if (since.elapsed() > spriteWait * 1000) {
            complain(QStringLiteral("promo: gourdlet frames never finished rendering"));
            return false;
        }
    }
    say("promo: lamps ready in " + Decimal::fixed(double(since.elapsed()) / 1000, 0) + " s");
    return true;
}

void drawFrame(QImage& image, const Output& out, const Shot& shot, const PromoMusic::Beats& beats,
               double t)
{
    paintImage(image, scale,
               [&](Canvas& c) { draw(c, shot, out.lang, *out.format, out.art, beats, t); });
}

QString baseFor(const QString& dir, const QString& name)
{
    return dir + "/" + name;
}

} // namespace

int run(const QString& dir)
{
    // Switching the lamps runs no action and stores nothing.
    Actions::setDryRun(true);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A folder that can't be made shows in the writes that follow.
    ToolOutput::makeFolder(dir);

    const Soundtrack track = scoredSoundtrack();
    if (qEnvironmentVariableIsSet("GH_PROMO_AUDIO"))
        return writeSoundtrack(dir, track);

    Scene scene;
    if (!waitForLamps(scene))
        return 1;

    const std::vector<double> stills = stillTimes(std::getenv("GH_PROMO_STILLS"));
    const bool video = stills.empty();

    std::array<std::pair<QImage, QImage>, langs.size()> desktops;
    for (Lang lang : langs)
        desktops[std::size_t(lang)] = {desktop(lang, false), desktop(lang, true)};

    const auto sound = std::make_shared<const std::vector<std::int16_t>>(track.samples);
    std::vector<Output> outputs;
    for (Lang lang : langs) {
        for (const Format& format : formats()) {
            const auto& [light, dark] = desktops[std::size_t(lang)];
            Output out{lang, &format, Art{light, dark, night(format)}, nullptr};
            if (video) {
                out.encoder = std::make_unique<Encoder>(baseFor(dir, videoName(lang, format)),
                                                        format.size, sound);
                if (!out.encoder->ok()) {
                    complain(out.encoder->error());
                    return 1;
                }
            }
            outputs.push_back(std::move(out));
        }
    }

    // The lamps come down from under the top bar before the first frame.
    while (scene.t < -1e-9)
        scene.step();

    bool written = true;
    const int frames = frameCount(duration());
    for (int n = 0; n < frames; ++n) {
        const double t = double(n) / fps;
        const Shot shot = scene.shot();
        for (Output& out : outputs) {
            if (out.encoder) {
                Encoder& encoder = *out.encoder;
                if (!encoder.beginFrame(n)) {
                    complain(encoder.error());
                    return 1;
                }
                drawFrame(encoder.canvas(), out, shot, track.beats, t);
                if (frameShows(n, posterTime)) {
                    QImage poster = encoder.canvas();
                    poster.setColorSpace(sRGB());
                    written &= ToolOutput::writePNG(
                        poster, baseFor(dir, posterName(out.lang, *out.format)));
                }
                if (!encoder.endFrame(n)) {
                    complain(encoder.error());
                    return 1;
                }
                continue;
            }
            for (double s : stills) {
                if (!frameShows(n, s))
                    continue;
                const QImage still = makeImage(
                    out.format->size.width(), out.format->size.height(), scale, [&](Canvas& c) {
                        draw(c, shot, out.lang, *out.format, out.art, track.beats, t);
                    });
                written &=
                    ToolOutput::writePNG(still, baseFor(dir, stillName(out.lang, *out.format, s)));
            }
        }
        scene.step();
        scene.step();
        if (n % fps == 0)
            say("promo: " + Decimal::fixed(t, 0) + " s");
    }

    for (Output& out : outputs) {
        if (out.encoder && !out.encoder->finish()) {
            complain(out.encoder->error());
            written = false;
        }
    }
    scene.teardown();
    if (!written)
        return 1;
    say("promo: done");
    return 0;
}

} // namespace PromoVideo
