/*
 * Draws one hanging lamp against a night sky, unlit and lit, in two picture widths. For each Row,
 * run() renders the lamp once, gathers its layers in a Lamp and passes that to still() twice, so a
 * pair differs only in its light. still() places everything from the render's layout and paints
 * back to front.
 */
#include "tools/TeaserStills.h"

#include "art/Canvas.h"
#include "art/Gradient.h"
#include "art/Image.h"
#include "art/fixtures/FixtureArt.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "art/previews/Previews.h"
#include "tools/GourdletRenders.h"
#include "tools/NightSky.h"
#include "tools/ProductSite.h"
#include "tools/ToolFonts.h"
#include "tools/ToolOutput.h"

namespace TeaserStills {

namespace {

// The widths follow: 480 points give 2048 pixels and 360 give 1536.
constexpr double scale = 64.0 / 15.0; // 2048 pixels for the 480-point height
constexpr double H = 480;

struct Row {
    const char* name;
    double w;
    double gourdletSize;
};

constexpr Row rows[] = {{"square", 480, 205}, {"portrait", 360, 190}};

// Everything a row's two stills share.
struct Lamp {
    // The two references point to run()'s config and to a render obtained from its
    // GourdletRenders, so a Lamp is used only within its turn of the loop.
    const GourdletConfig& config;
    const GourdletRenders::Render& gourd;
    QImage twine;
    QImage canopy;
};

QImage still(const Row& row, const Lamp& lamp, bool lit)
{
    const double W = row.w;
    const GourdletLayout& layout = lamp.gourd.layout;
    return makeImage(W, H, scale, [&](Canvas& ctx) {
        // The stars are re-seeded for every still, so a row's two stills share their sky.
        NightSky::backdrop(ctx, W, H, true);

        const double cx = W / 2;
        // With a model centre 100 points down its picture, top is 225.6 - 100 = 125.6. The halo
        // below adds the centre back and so lands on 225.6 whatever the layout.
        const double top = 0.47 * H - layout.center.y; // the model centre at 47 % of the height
        if (lit) {
            const RGBA halo = lamp.config.theme.halo();
            ctx.radial(gradient({{0, halo.alpha(0.34)},
                                 {0.35, halo.alpha(0.13)},
                                 {0.7, halo.alpha(0.035)},
                                 {1, halo.alpha(0)}}),
                       {cx, top + layout.center.y}, 1.15 * layout.w);
        }
        // The cord runs one point into the canopy and three past the pivot; canopy and body are
        // painted after it, over its ends.
        Previews::cordLine(ctx, {cx, FixtureArt::canopyH - 1}, {cx, layout.pivot.y + top + 3},
                           lamp.config.cordStyle);
        ctx.draw(lamp.canopy, QRectF(cx - FixtureArt::canopyW / 2, 0, FixtureArt::canopyW,
                                     FixtureArt::canopyH + 4));
        // The pivot, not the middle of the picture, is put on the centre line, so the lamp hangs
        // straight under its cord.
        const QRectF body(cx - layout.pivot.x, top, layout.w, layout.h);
        ctx.draw(lit ? lamp.gourd.frame.lit : lamp.gourd.frame.unlit, body);
        ctx.draw(lamp.twine, body);
        if (lit) {
            ctx.painter().setOpacity(0.7);
            ctx.draw(lamp.gourd.frame.hot, body);
            // Without this reset the address below would be drawn at 70 % too.
            ctx.painter().setOpacity(1);
        }

        QPainter& p = ctx.painter();
        // The text follows the width: 11.52 points in the square picture, 8.64 in the portrait
        // one.
        const double s = 0.024 * W;
        QFont font = ToolFonts::font(s, ToolFonts::Weight::medium, *p.device(), true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.02 * s);
        ToolFonts::drawText(p, ProductSite::webAddress, font, RGBA(0.62, 0.60, 0.65, 1),
                            QRectF(0, 0.86 * H, W, 1.6 * s), Qt::AlignHCenter);
    });
}

} // namespace

int run(const QString& dir)
{
    const ToolOutput::Folder folder("teaser-art", dir);
    if (!folder.make())
        return 1;
    // The default lamp: seed 11, classic carve, orange skin, candle theme, jute cord.
    const GourdletConfig config;

    GourdletRenders renders;
    for (const Row& row : rows) {
        const GourdletRenders::Render& gourd =
            renders.render(GourdletRenders::Key::of(config, 0.1f, row.gourdletSize, scale));
        // Twine and canopy are made at the stills' own scale, and once for both.
        const Lamp lamp{
            config, gourd,
            GourdletRenderer::twine(gourd.model, row.gourdletSize, config.cordStyle, scale),
            FixtureArt::canopy(Finish::black, scale)};
        for (bool lit : {false, true}) {
            const QString name = QString("teaser-%1-%2.png").arg(lit ? "lit" : "unlit", row.name);
            if (!folder.writePNG(still(row, lamp, lit), name))
                return 1;
        }
    }
    return 0;
}

} // namespace TeaserStills
