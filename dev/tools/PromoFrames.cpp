// Draws the teaser's mock desktops and some frames to look at: the desktops in both languages
// and appearances, and frames of both formats at the given video times (default a few across
// the script) with a pointer, a darkness and smoke puffs standing in for the scene.
//   dev_PromoFrames FOLDER [TIME...]
#include "tools/PromoDesktop.h"
#include "tools/PromoFrame.h"

#include "art/Image.h"
#include "art/Math.h"
#include "tools/Decimal.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

using namespace PromoVideo;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    std::vector<double> times;
    for (int i = 2; i < argc; ++i)
        if (auto t = Decimal::parse(argv[i]))
            times.push_back(*t);
    if (times.empty())
        times = {0.5, 2.1, 2.9, 5, 7.3, 10.0, 11.2, 12.5, 14};

    const auto start = std::chrono::steady_clock::now();
    std::array<Art, 2> arts;
    for (Lang lang : langs) {
        Art& art = arts[int(lang)];
        art.light = desktop(lang, false);
        art.dark = desktop(lang, true);
        art.light.save(dir + QStringLiteral("/desktop-%1-light.png").arg(rawValue(lang)));
        art.dark.save(dir + QStringLiteral("/desktop-%1-dark.png").arg(rawValue(lang)));
    }
    std::printf("desktops in %.2f s; clock slot %.0f pt\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                clockSlot());

    const PromoMusic::Beats beats;
    std::vector<Puff> puffs;
    for (int i = 0; i < 10; ++i)
        puffs.push_back(
            {Vec2(1900 + i * 0.7, 150 - i * 6), Vec2(0, -20), i * 0.08, 1.6, 0.35, 0.4});
    for (const Format& format : formats()) {
        const QImage night = PromoVideo::night(format);
        for (Lang lang : langs) {
            Art art = arts[int(lang)];
            art.night = night;
            for (double t : times) {
                // The desktop darkens around 2 s, lightens at 7.5 s and darkens again at 9.7 s.
                const double dark = smoothstep(1.95, 2.35, t) - smoothstep(7.45, 7.85, t) +
                                    smoothstep(9.65, 10.05, t);
                Shot shot;
                shot.dark = dark;
                shot.pointer = Vec2(2110 - 20 * t, 300 - 10 * t);
                shot.puffs =
                    t > 7 && t < 9 ? std::span<const Puff>(puffs) : std::span<const Puff>();
                const QImage frame =
                    makeImage(format.size.width(), format.size.height(), scale,
                              [&](Canvas& c) { draw(c, shot, lang, format, art, beats, t); });
                frame.save(dir + QStringLiteral("/frame-%1-%2-%3.png")
                                     .arg(rawValue(lang), format.name,
                                          QString::fromStdString(Decimal::fixed(t, 2, 5))));
            }
        }
    }
    return 0;
}
