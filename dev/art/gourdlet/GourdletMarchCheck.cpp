// Renders whole frames of several gourds, carve styles, skins, themes and yaws twice, with the
// renderer's bounds and with the plain march that evaluates the surfaces at every step, and
// reports every frame whose bytes differ. Run it after touching the march or its bounds.
// Usage: dev_GourdletMarchCheck [scale]   (exit status 1 when a frame differs)
#include "art/gourdlet/GourdletTrace.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool same(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    int differ = 0, frames = 0;
    const auto carves = CarveStyle::allCases();
    const auto skins = GourdletSkin::allCases();
    const auto themes = GlowTheme::allCases();
    for (uint64_t seed : {11ull, 7ull, 42ull, 1234ull, 99ull, 500000ull}) {
        for (size_t v = 0; v < 4; ++v) {
            const GourdletModel model(seed, carves[(seed + v) % 4], skins[(seed + v) % 4]);
            const CarveMask mask(model.face);
            for (float yaw : {0.0f, 0.33f, -0.6f}) {
                GourdletTrace::RenderOptions fast{false, nullptr};
                GourdletTrace::RenderOptions plain{true, nullptr};
                const GourdletFrame a = GourdletTrace::render(model, mask, yaw, 104, scale,
                                                              themes[v], std::nullopt, fast);
                const GourdletFrame b = GourdletTrace::render(model, mask, yaw, 104, scale,
                                                              themes[v], std::nullopt, plain);
                ++frames;
                if (!same(a.unlit, b.unlit) || !same(a.lit, b.lit) || !same(a.hot, b.hot)) {
                    ++differ;
                    std::printf("differs: seed %llu variant %zu yaw %g\n",
                                static_cast<unsigned long long>(seed), v, double(yaw));
                }
            }
        }
    }
    std::printf("%d of %d frames differ\n", differ, frames);
    return differ == 0 ? 0 : 1;
}
