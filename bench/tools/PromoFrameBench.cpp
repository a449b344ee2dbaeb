// The cost of one teaser frame (without the lamps) drawn into an encoder-sized canvas: the
// opaque desktop mid-fade with a caption, the desktop fading out during the end zoom, and the
// end card; for both picture formats.
#include "tools/PromoDesktop.h"
#include "tools/PromoFrame.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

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
        QPainter painter(&canvas);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        Canvas c(painter);
        draw(c, shot, Lang::en, format, frameArt, beats, t);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Frame, 16x9_fade_caption, 0, 2.1, 0.4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, 16x9_light, 0, 0.5, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, 16x9_zoom, 0, 11.2, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, 16x9_end_card, 0, 12.5, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frame, 3x4_fade_caption, 1, 2.1, 0.4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
