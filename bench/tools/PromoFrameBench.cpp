// The cost of one teaser frame drawn into an encoder-sized canvas: without the lamps, the
// opaque desktop mid-fade with a caption, the desktop fading out during the end zoom, and the
// end card, for both picture formats; and whole frames of the scene with its lamps at moments
// of the script (the Gourdlet's sprites are rendered first, into the run's own cache).
#include "art/Image.h"
#include "tools/PromoDesktop.h"
#include "tools/PromoFrame.h"
#include "tools/PromoScene.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

using namespace PromoVideo;

namespace {

const Art& art(const Format& format)
{
    static std::array<Art, 2> arts;
    Art& a = arts[&format == &formats()[0] ? 0 : 1];
    if (a.light.isNull()) {
        a.light = desktop(Lang::en, false);
        a.dark = desktop(Lang::en, true);
        a.night = night(format);
    }
    return a;
}

void BM_Frame(benchmark::State& state, int formatIndex, double t, double dark)
{
    const Format& format = formats()[std::size_t(formatIndex)];
    const Art& frameArt = art(format);
    QImage canvas(int(format.size.width() * scale), int(format.size.height() * scale),
                  QImage::Format_ARGB32_Premultiplied);
    const PromoMusic::Beats beats;
    Shot shot;
    shot.dark = dark;
    shot.pointer = Vec2(1950, 200);
    for (auto _ : state) {
        canvas.fill(Qt::transparent);
        paintImage(canvas, scale,
                   [&](Canvas& c) { draw(c, shot, Lang::en, format, frameArt, beats, t); });
    }
}

// The script's one scene, stepped forward to video time t and never back: the benchmarks below
// run in time order.
Scene& sceneAt(double t)
{
    static Scene scene;
    while (!scene.ready()) {
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    while (scene.t < t - 1e-9)
        scene.step();
    return scene;
}

void BM_SceneFrame(benchmark::State& state, int formatIndex, double t)
{
    const Format& format = formats()[std::size_t(formatIndex)];
    const Art& frameArt = art(format);
    QImage canvas(int(format.size.width() * scale), int(format.size.height() * scale),
                  QImage::Format_ARGB32_Premultiplied);
    const Shot shot = sceneAt(t).shot();
    const PromoMusic::Beats beats;
    for (auto _ : state) {
        canvas.fill(Qt::transparent);
        paintImage(canvas, scale,
                   [&](Canvas& c) { draw(c, shot, Lang::en, format, frameArt, beats, t); });
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_SceneFrame, 16x9_lit_swing, 0, 5.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneFrame, 3x4_lit_swing, 1, 5.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneFrame, 16x9_both_lit, 0, 7.3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneFrame, 16x9_smoke, 0, 8.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneFrame, 16x9_zoom, 0, 11.2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, 16x9_fade_caption, 0, 2.1, 0.4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, 16x9_light, 0, 0.5, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, 16x9_zoom, 0, 11.2, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, 16x9_end_card, 0, 12.5, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, 3x4_fade_caption, 1, 2.1, 0.4)->Unit(benchmark::kMillisecond);
