// Writes gourd pictures to look at by eye: the default gourd's unlit, lit and glow images at
// scale 2, a few seeds, carve styles, skins and themes, and the twine, halo and smoke images.
// Usage: dev_GourdletGallery <folder>
#include "art/Image.h"
#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/GourdletRenderer.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

// The lit frame over a dark backdrop with the glow added on top, as a hanging lamp shows it.
QImage composite(const GourdletFrame& f, bool lit)
{
    // The premultiplied format suits both blends below. The backdrop is opaque and goes in first,
    // so the result has no see-through pixels, whichever branch runs.
    QImage out(f.unlit.size(), QImage::Format_RGBA8888_Premultiplied);
    out.fill(QColor(40, 44, 56));
    QPainter p(&out);
    if (lit) {
        p.drawImage(0, 0, f.lit);
        // Plus adds channel by channel and stops at 255: a backdrop of (40, 44, 56) under a glow
        // of (100, 50, 0) becomes (140, 94, 56). The mode stays set on the painter, so the lit
        // image has to be drawn before this line.
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.drawImage(0, 0, f.hot);
    } else {
        p.drawImage(0, 0, f.unlit);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is built, so this must come first;
    // the run then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);

    const GourdletModel model(11, CarveStyle::classic, GourdletSkin::orange);
    // The mask is cut from this model's face and is handed to the renderer together with the
    // model, so the two must stay a pair.
    const CarveMask mask(model.face);
    const GourdletFrame f =
        GourdletRenderer::render(model, mask, 0, 104, 2, GlowTheme::candle, std::nullopt);
    savePNG(f.unlit, dir + "/default-unlit.png");
    savePNG(f.lit, dir + "/default-lit.png");
    savePNG(f.hot, dir + "/default-hot.png");
    savePNG(composite(f, false), dir + "/default-off-backdrop.png");
    savePNG(composite(f, true), dir + "/default-on-backdrop.png");

    // Packs both mask layers into one grey picture. A cell with glow 1 and cut 0 gives 127, and
    // one with both at 1 gives 127 + 128 = 255, the most a byte holds.
    QImage cut(CarveMask::N, CarveMask::N, QImage::Format_Grayscale8);
    for (int y = 0; y < CarveMask::N; ++y)
        for (int x = 0; x < CarveMask::N; ++x)
            cut.scanLine(y)[x] = uchar(mask.glow[size_t(y * CarveMask::N + x)] * 127 +
                                       mask.cut[size_t(y * CarveMask::N + x)] * 128);
    cut.save(dir + "/default-mask.png");

    // Every eye, nose and mouth shape once, as carve masks side by side.
    QImage sheet(6 * 256, 2 * 256, QImage::Format_Grayscale8);
    // A new QImage holds undefined bytes, and the std::max below reads the sheet before writing
    // it.
    sheet.fill(0);
    for (int i = 0; i < 6; ++i) {
        FaceDesign face = model.face;
        face.eyes = EyeKind(i);
        face.mouth = MouthKind(i);
        // The remainder keeps the nose within 0 to 3, so faces 4 and 5 reuse noses 0 and 1; the
        // teeth alternate between 2 and 3.
        face.nose = NoseKind(i % 4);
        face.teeth = 2 + i % 2;
        const CarveMask m(face);
        // Rows are kept whole while two mask columns share one sheet column, the brighter winning,
        // so thin cuts survive. Face 2 at x = 301 lands in column 2 * 256 + 150 = 662. The literal
        // 512 must equal CarveMask::N.
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                sheet.scanLine(y)[i * 256 + x / 2] = std::max(
                    sheet.scanLine(y)[i * 256 + x / 2], uchar(m.cut[size_t(y * 512 + x)] * 255));
    }
    sheet.save(dir + "/faces.png");

    const GourdletFrame turned =
        GourdletRenderer::render(model, mask, 0.6f, 104, 2, GlowTheme::candle, std::nullopt);
    savePNG(composite(turned, true), dir + "/default-yaw+0.6.png");

    struct Variant {
        uint64_t seed;
        CarveStyle carve;
        GourdletSkin skin;
        GlowTheme theme;
        const char* name;
    };
    // The name becomes the start of both file names, so two equal names would overwrite each
    // other's pictures.
    const Variant variants[] = {
        {7, CarveStyle::spooky, GourdletSkin::cinderella, GlowTheme::blood, "seed7-spooky"},
        {42, CarveStyle::cute, GourdletSkin::ghost, GlowTheme::ghost, "seed42-cute"},
        {1234, CarveStyle::mixed, GourdletSkin::heirloom, GlowTheme::witch, "seed1234-mixed"},
        {99, CarveStyle::spooky, GourdletSkin::orange, GlowTheme::candle, "seed99-spooky"},
    };
    for (const Variant& v : variants) {
        const GourdletModel m(v.seed, v.carve, v.skin);
        const CarveMask k(m.face);
        const GourdletFrame fr =
            GourdletRenderer::render(m, k, 0.1f, 104, 2, v.theme, std::nullopt);
        savePNG(composite(fr, false), dir + "/" + v.name + "-off.png");
        savePNG(composite(fr, true), dir + "/" + v.name + "-on.png");
    }

    QImage withTwine = composite(f, false);
    {
        // The painter lives in its own block so that it has finished before the image is saved.
        QPainter p(&withTwine);
        p.drawImage(QRectF(0, 0, withTwine.width(), withTwine.height()),
                    GourdletRenderer::twine(model, 104, CordStyle::jute, 2));
    }
    savePNG(withTwine, dir + "/default-twine-jute.png");
    savePNG(GourdletRenderer::twine(model, 104, CordStyle::candy, 2), dir + "/twine-candy.png");
    savePNG(GourdletRenderer::halo(104, GlowTheme::candle), dir + "/halo-candle.png");
    savePNG(GourdletRenderer::smokePuff(), dir + "/smoke.png");
    std::printf("wrote %s\n", qPrintable(dir));
    return 0;
}
