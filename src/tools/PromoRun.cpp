// The teaser video mode from start to end: the soundtrack first, then either the WAV file
// alone, or the lamps' sprites, the art, the four outputs, the preroll and the frame loop.
//
// Each output films a scene of its own on a thread of its own. The scenes are deterministic,
// so all four show the same story frame for frame, exactly as one scene drawn four times in
// turn would; drawing and encoding the four side by side only makes the run shorter.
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

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace PromoVideo {

namespace {

// Seconds the run waits for the Gourdlet's sprite frames before it gives up.
constexpr double spriteWait = 1200;

struct Output {
    Lang lang;
    const Format* format;
    Art art;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Encoder> encoder; // none in stills mode
    // Set by the output's own thread.
    bool written = true; // every poster or still it wrote
    QString fatal;       // an encoder failure that ends the run
};

// What the output threads tell the main thread: how far each has come, and whether one failed.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> done; // frames finished, per output
    bool stop = false;

    int slowest() { return *std::min_element(done.begin(), done.end()); }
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
// the scene's lamps have theirs. False when they are not there `spriteWait` seconds after
// `since` started.
bool waitForLamps(const Scene& scene, const QElapsedTimer& since)
{
    while (!scene.ready()) {
        QEventLoop loop;
        QTimer::singleShot(250, &loop, &QEventLoop::quit);
        loop.exec();
        if (since.elapsed() > spriteWait * 1000)
            return false;
    }
    return true;
}

// The frame loop of one output, on its own thread.
void film(Output& out, int index, int frames, std::span<const double> stills,
          const PromoMusic::Beats& beats, const QString& dir, Progress& progress)
{
    Scene& scene = *out.scene;
    const QSizeF size = out.format->size;
    const auto paint = [&](double t) {
        const Shot shot = scene.shot();
        return [&, shot, t](Canvas& c) { draw(c, shot, out.lang, *out.format, out.art, beats, t); };
    };
    const auto fail = [&](Encoder& encoder) {
        out.fatal = encoder.error();
        std::lock_guard lock(progress.mutex);
        progress.stop = true;
        progress.changed.notify_all();
    };

    for (int n = 0; n < frames; ++n) {
        const double t = double(n) / fps;
        if (out.encoder) {
            Encoder& encoder = *out.encoder;
            if (!encoder.beginFrame(n))
                return fail(encoder);
            paintImage(encoder.canvas(), scale, paint(t));
            if (frameShows(n, posterTime)) {
                QImage poster = encoder.canvas();
                poster.setColorSpace(sRGB());
                out.written &=
                    ToolOutput::writePNG(poster, dir + "/" + posterName(out.lang, *out.format));
            }
            if (!encoder.endFrame(n))
                return fail(encoder);
        } else {
            for (double s : stills) {
                if (!frameShows(n, s))
                    continue;
                const QImage still = makeImage(size.width(), size.height(), scale, paint(t));
                out.written &=
                    ToolOutput::writePNG(still, dir + "/" + stillName(out.lang, *out.format, s));
            }
        }
        scene.step();
        scene.step();

        std::lock_guard lock(progress.mutex);
        progress.done[std::size_t(index)] = n + 1;
        progress.changed.notify_all();
        if (progress.stop)
            return;
    }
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

    // The first scene renders the Gourdlet's sprites when the cache lacks them; the others
    // then find them there.
    QElapsedTimer since;
    since.start();
    std::vector<std::unique_ptr<Scene>> scenes;
    for (std::size_t i = 0; i < langs.size() * formats().size(); ++i) {
        scenes.push_back(std::make_unique<Scene>());
        if (!waitForLamps(*scenes.back(), since)) {
            complain(QStringLiteral("promo: gourdlet frames never finished rendering"));
            return 1;
        }
    }
    say("promo: lamps ready in " + Decimal::fixed(double(since.elapsed()) / 1000, 0) + " s");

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
            Output out{lang,
                       &format,
                       Art{light, dark, night(format)},
                       std::move(scenes[outputs.size()]),
                       nullptr,
                       true,
                       QString()};
            if (video) {
                out.encoder = std::make_unique<Encoder>(dir + "/" + videoName(lang, format),
                                                        format.size, sound);
                if (!out.encoder->ok()) {
                    complain(out.encoder->error());
                    return 1;
                }
            }
            // The lamps come down from under the top bar before the first frame.
            while (out.scene->t < -1e-9)
                out.scene->step();
            outputs.push_back(std::move(out));
        }
    }

    const int frames = frameCount(duration());
    Progress progress;
    progress.done.assign(outputs.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        threads.emplace_back(film, std::ref(outputs[i]), int(i), frames, std::span(stills),
                             std::cref(track.beats), std::cref(dir), std::ref(progress));
    }
    // A line for every second of video that all outputs have drawn.
    for (int n = 0; n < frames; n += fps) {
        std::unique_lock lock(progress.mutex);
        progress.changed.wait(lock, [&] { return progress.stop || progress.slowest() > n; });
        if (progress.stop)
            break;
        lock.unlock();
        say("promo: " + Decimal::fixed(double(n) / fps, 0) + " s");
    }
    for (std::thread& thread : threads)
        thread.join();

    bool failed = false;
    for (const Output& out : outputs) {
        if (!out.fatal.isEmpty()) {
            complain(out.fatal);
            failed = true;
        }
    }
    // The encoders that were not finished leave no file behind.
    if (failed)
        return 1;

    bool written = true;
    for (Output& out : outputs) {
        written &= out.written;
        if (out.encoder && !out.encoder->finish()) {
            complain(out.encoder->error());
            written = false;
        }
        out.scene->teardown();
    }
    if (!written)
        return 1;
    say("promo: done");
    return 0;
}

} // namespace PromoVideo
