// Renders whole frames of several gourds, carve styles, skins, themes and yaws twice, with the
// renderer's bounds and with the plain march that evaluates the surfaces at every step, and
// reports every frame whose bytes differ. Run it after touching the march or its bounds.
// With --save DIR it also writes each frame's raw bytes there; with --against DIR it reports
// how far each frame lies from the bytes saved earlier (the largest channel difference and
// the number of differing bytes), to show what a change of the shading arithmetic did. With
// --fast it skips the plain march: a quick check of the fast march against frames saved
// before a change that must keep every byte.
// Usage: dev_GourdletMarchCheck [scale] [--save DIR] [--against DIR] [--fast]
//        (exit status 1 when a fast frame differs from its plain march, or with --fast from
//        the saved frame)
#include "art/gourdlet/GourdletTrace.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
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

QByteArray rawBytes(const QImage& image)
{
    QByteArray out;
    const int size[2] = {image.width(), image.height()};
    out.append(reinterpret_cast<const char*>(size), sizeof size);
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    return out;
}

struct Difference {
    int largest = 0;
    long bytes = 0;
    bool sizeDiffers = false;
};

void compare(const QByteArray& a, const QByteArray& b, Difference& d)
{
    if (a.size() != b.size() || a.left(8) != b.left(8)) {
        d.sizeDiffers = true;
        return;
    }
    for (qsizetype i = 8; i < a.size(); ++i) {
        const int delta = std::abs(int(uchar(a[i])) - int(uchar(b[i])));
        if (delta) {
            ++d.bytes;
            d.largest = std::max(d.largest, delta);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    double scale = 1.0;
    QString saveDir, againstDir;
    bool fastOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--fast"))
            fastOnly = true;
        else if (!std::strcmp(argv[i], "--save") && i + 1 < argc)
            saveDir = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--against") && i + 1 < argc)
            againstDir = QString::fromLocal8Bit(argv[++i]);
        else
            scale = std::atof(argv[i]);
    }
    if (!saveDir.isEmpty())
        QDir().mkpath(saveDir);
    int differ = 0, frames = 0;
    Difference overall;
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
                ++frames;
                const GourdletFrame b = fastOnly
                                            ? a
                                            : GourdletTrace::render(model, mask, yaw, 104, scale,
                                                                    themes[v], std::nullopt, plain);
                if (!same(a.unlit, b.unlit) || !same(a.lit, b.lit) || !same(a.hot, b.hot)) {
                    ++differ;
                    std::printf("differs: seed %llu variant %zu yaw %g\n",
                                static_cast<unsigned long long>(seed), v, double(yaw));
                }
                const QString name =
                    QString("%1-%2-%3-x%4.raw").arg(seed).arg(v).arg(double(yaw)).arg(scale);
                const QByteArray bytes = rawBytes(a.unlit) + rawBytes(a.lit) + rawBytes(a.hot);
                if (!saveDir.isEmpty()) {
                    QFile out(saveDir + '/' + name);
                    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
                }
                if (!againstDir.isEmpty()) {
                    QFile in(againstDir + '/' + name);
                    if (!in.open(QIODevice::ReadOnly)) {
                        std::fprintf(stderr, "cannot read %s\n", qPrintable(in.fileName()));
                        continue;
                    }
                    Difference d;
                    compare(bytes, in.readAll(), d);
                    std::printf("against %s: %s\n", qPrintable(name),
                                d.sizeDiffers ? "size differs"
                                              : qPrintable(QString("largest %1, %2 bytes differ")
                                                               .arg(d.largest)
                                                               .arg(d.bytes)));
                    overall.largest = std::max(overall.largest, d.largest);
                    overall.bytes += d.bytes;
                    overall.sizeDiffers = overall.sizeDiffers || d.sizeDiffers;
                }
            }
        }
    }
    std::printf("%d of %d frames differ\n", differ, frames);
    if (!againstDir.isEmpty())
        std::printf("against saved frames: largest channel difference %d, %ld bytes differ%s\n",
                    overall.largest, overall.bytes,
                    overall.sizeDiffers ? ", some sizes differ" : "");
    // Without the plain march, the saved frames are the reference.
    const bool savedDiffer = fastOnly && (overall.bytes > 0 || overall.sizeDiffers);
    return differ == 0 && !savedDiffer ? 0 : 1;
}
