// The pictures of the blog set that are composed from lamp renders: cover, growth, stencil,
// the two loupe close-ups, light layers, twist, variety and fixtures.
#include "tools/BlogArt.h"

#include "art/Canvas.h"
#include "art/Gradient.h"
#include "art/Image.h"
#include "art/Paths.h"
#include "art/fixtures/FixtureArt.h"
#include "art/fixtures/HandleGeo.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "art/previews/Previews.h"
#include "dispatch/Dispatch.h"
#include "model/BulbConfig.h"
#include "model/CordStyle.h"
#include "model/Finish.h"
#include "model/HandleShape.h"
#include "tools/NightSky.h"
#include "tools/ToolSymbols.h"

#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace BlogArt {

namespace {

using ToolFonts::Weight;

using Shot = GourdletRenders::Render;

// The image origin that puts the model centre at `centre`.
Vec2 placed(const GourdletLayout& layout, Vec2 centre)
{
    // Inverts the relation origin + layout.center, so a lamp drawn at the result is centred by its
    // model, not by its canvas.
    return centre - layout.center;
}

// A picture's size in points, taken from a Previews image (which carries pixel scale 2).
Vec2 pointSize(const QImage& image)
{
    return {image.width() / Previews::scale, image.height() / Previews::scale};
}

QString ribsLabel(const GourdletModel& model)
{
    return QString::number(model.ribs) + QStringLiteral(" ribs");
}

std::array<float, 7> twistYaws()
{
    // Evenly spaced from -0.6 to 0.6 radians in steps of 0.2, about 11.5 degrees; the labels come
    // out as −34°, −23°, −11°, 0°, +11°, +23° and +34°.
    std::array<float, 7> yaws{};
    for (int j = 0; j < 7; ++j)
        yaws[size_t(j)] = float(j * 1.2 / 6 - 0.6);
    return yaws;
}

} // namespace

QImage cover()
{
    constexpr double size = 190;
    const Shot& shot = render(0.1f, size);
    // The twine is an image apart from the frame. Made with the same model, size and scale, it
    // fits the same rectangle as the gourd.
    const QImage twine = GourdletRenderer::twine(shot.model, size, CordStyle::jute, sc);
    BulbConfig bulbConfig;
    bulbConfig.lit = false;
    bulbConfig.scale = 1.15;
    bulbConfig.finish = Finish::black;
    const QImage bulb = Previews::bulb(bulbConfig);

    constexpr double H = 400;
    return makeImage(W, H, sc, [&](Canvas& ctx) {
        NightSky::backdrop(ctx, W, H, true);
        QPainterPath bar;
        bar.addRect(0, 0, W, 24);
        ctx.fill(bar, RGBA(0.1, 0.075, 0.14, 0.88));
        QPainterPath hairline;
        hairline.addRect(0, 23.5, W, 0.5);
        ctx.fill(hairline, RGBA(1, 1, 1, 0.07));
        ToolSymbols::launcher(ctx, {14, 3.5, 20, 18}, 14, RGBA::white.alpha(0.88));
        text(ctx, QStringLiteral("Notes"), {40, 4, 60, 18}, 13, Weight::bold,
             RGBA::white.alpha(0.88));
        text(ctx, QStringLiteral("File    Edit    Format"), {92, 4, 200, 18}, 13, Weight::regular,
             RGBA::white.alpha(0.78));
        text(ctx, QStringLiteral("Sat Oct 31  9:41 PM"), {480, 4, 186, 18}, 13, Weight::medium,
             RGBA::white.alpha(0.88), Qt::AlignRight);

        const GourdletLayout& lay = shot.layout;
        constexpr double gx = 435.2;
        // Puts the gourd's pivot, not its centre, under the cord at gx.
        const Vec2 origin(gx - lay.pivot.x, 150);
        const RGBA h = GlowTheme(GlowTheme::candle).halo();
        // Wider and slightly stronger than the standard halo. The lamp is layered by hand here
        // because lamp() offers no place for the twine between the lit body and the hot layer.
        ctx.radial(
            gradient(
                {{0, h.alpha(0.36)}, {0.35, h.alpha(0.14)}, {0.7, h.alpha(0.04)}, {1, h.alpha(0)}}),
            origin + lay.center, 1.3 * lay.w);
        // The canvas starts at y = 150, so the cord ends 3 points below the pivot; the gourd,
        // drawn later, covers that end. The upper end starts a point inside the canopy, which is
        // likewise drawn over it.
        Previews::cordLine(ctx, {gx, FixtureArt::canopyH - 1}, {gx, lay.pivot.y + 153},
                           CordStyle::jute);
        Previews::drawCanopy(ctx, Finish::black, gx);
        const QRectF body(origin.x, origin.y, lay.w, lay.h);
        ctx.draw(shot.frame.lit, body);
        ctx.draw(twine, body);
        ctx.painter().setOpacity(0.7);
        ctx.draw(shot.frame.hot, body);
        ctx.painter().setOpacity(1);

        const Vec2 b = pointSize(bulb);
        // The bulb image is centred on its cord at x = 295.2, and the canopy is drawn after it so
        // that it lies on top.
        ctx.draw(bulb, QRectF(295.2 - b.x / 2, 6, b.x, b.y));
        Previews::drawCanopy(ctx, Finish::black, 295.2);
    });
}

QImage growth()
{
    const GourdletModel& own = standard().model;
    // Takes the finished gourd and strips it to a plain body: an exponent of 2 makes an ellipsoid,
    // and zero depth flattens the ribs although their number stays. The later stages put the
    // features back from `own`, so a new shape parameter has to be neutralised here too if it
    // should not show from the first stage on.
    GourdletModel ellipsoid = own;
    ellipsoid.e = 2;
    ellipsoid.ribDepth = 0;
    ellipsoid.ribSharp = 0;
    std::fill(ellipsoid.ribScales.begin(), ellipsoid.ribScales.end(), 1.0f);
    ellipsoid.ribTwist = 0;
    ellipsoid.dimpleTop = 0;
    ellipsoid.dimpleBot = 0;
    ellipsoid.bulgeLow = 0;
    ellipsoid.stemR = 0.0001f;
    GourdletModel superEllipsoid = ellipsoid;
    superEllipsoid.e = own.e;
    GourdletModel ribbed = superEllipsoid;
    // Only the depth and sharpness return here. The uneven rib widths, the twist, the dimples and
    // the bulge all arrive together with the next stage.
    ribbed.ribDepth = own.ribDepth;
    ribbed.ribSharp = own.ribSharp;
    // The complete gourd but for its stem, so the last step adds nothing else.
    GourdletModel imperfect = own;
    imperfect.stemR = 0.0001f;

    const std::array<GourdletModel, 5> stages{ellipsoid, superEllipsoid, ribbed, imperfect, own};
    const std::array<QString, 5> labels{QStringLiteral("Ellipsoid"),
                                        QStringLiteral("Super-ellipsoid"), ribsLabel(own),
                                        QStringLiteral("Imperfections"), QStringLiteral("Stem")};
    // Each stage is a gourd of its own, marched once, side by side.
    const CarveMask plain = uncut();
    std::array<GourdletFrame, 5> frames;
    // Each call writes only its own slot and just reads the shared stages and mask, so no locking
    // is needed. render() would not do here: it belongs to the main thread and knows gourds by
    // seed, while these shapes are edited by hand.
    parallelRows(5, [&](int i) {
        frames[size_t(i)] =
            GourdletRenderer::render(stages[size_t(i)], plain, 0.1f, 98, sc, GlowTheme::candle);
    });

    constexpr double H = 196;
    return makeImage(W, H, sc, [&](Canvas& ctx) {
        NightSky::backdrop(ctx, W, H, false);
        for (int i = 0; i < 5; ++i) {
            // The layout has to come from the same stage and size as the frame, or the image would
            // be stretched into the wrong rectangle. Five columns of 136 points fill the width of
            // 680.
            const GourdletLayout lay = GourdletRenderer::layout(stages[size_t(i)], 98);
            lamp(ctx, frames[size_t(i)], lay, placed(lay, {136.0 * i + 68, 92}), false);
            text(ctx, labels[size_t(i)], {136.0 * i, 162, 136, 18}, 12.5, Weight::medium);
        }
    });
}

QImage stencil()
{
    // A turn of 0 shows the gourd from the front, to match the flat drawing of its face.
    const Shot& shot = render(0, 210);
    constexpr double H = 300;
    constexpr Vec2 centre(178, 145);
    // Points per radian across and per unit of face height down. The grid and the face share this
    // scale, so 30 degrees lies 78.5 points from the middle, at x = 256.5.
    constexpr double k = 150;
    const auto azimuthX = [&](double deg) { return centre.x + k * deg * std::numbers::pi / 180; };

    return makeImage(W, H, sc, [&](Canvas& ctx) {
        NightSky::backdrop(ctx, W, H, false);
        const QRectF panelRect(28, 40, 300, 210);
        const QPainterPath panel = roundedRect(panelRect, 10);
        ctx.fill(panel, RGBA::white.alpha(0.035));

        ctx.save();
        ctx.clip(panel);
        // The outermost lines fall outside the panel, ±60 degrees at x = 21 and 335 against edges
        // at 28 and 328, and the clip removes them. The same goes for the first and last rows
        // below.
        for (int deg = -60; deg <= 60; deg += 15) {
            const double x = azimuthX(deg);
            ctx.stroke(line({x, panelRect.top()}, {x, panelRect.bottom()}),
                       RGBA::white.alpha(deg == 0 ? 0.16 : 0.06), 0.75);
        }
        for (int i = -3; i <= 3; ++i) {
            const double y = centre.y + k * 0.25 * i;
            ctx.stroke(line({panelRect.left(), y}, {panelRect.right(), y}),
                       RGBA::white.alpha(i == 0 ? 0.16 : 0.06), 0.75);
        }
        // Maps the face's own coordinates to the panel without flipping y, since face height
        // already counts downwards.
        const QTransform toPanel(k, 0, 0, k, centre.x, centre.y);
        for (const QPainterPath& path : shot.model.face.paths())
            ctx.fill(toPanel.map(path), RGBA(1, 0.8, 0.5, 1));
        ctx.restore();

        // Each box is 60 points wide and starts 30 to the left, so the centred label sits under
        // its grid line.
        for (const int deg : {-30, 0, 30})
            text(ctx, degrees(deg), {azimuthX(deg) - 30, 256, 60, 16}, 11, Weight::regular,
                 ink.alpha(0.45));
        text(ctx, QStringLiteral("The face, drawn flat"), {28, 12, 300, 18}, 12.5, Weight::medium);
        text(ctx, QStringLiteral("→"), {338, 131, 40, 26}, 20, Weight::regular, ink.alpha(0.45));
        text(ctx, QStringLiteral("Cut through a shell 8.5% thick"), {385, 12, 280, 18}, 12.5,
             Weight::medium);
        lamp(ctx, shot.frame, shot.layout, placed(shot.layout, {525, 158}), false);
    });
}

QImage cutCloseup()
{
    // The same gourd as the default one of render(), so points computed on this model also fit the
    // small lamp.
    const Gourd& g = standard();
    constexpr float yaw = -0.5f;
    constexpr double size = 196;
    constexpr double mag = 4.2;
    const Shot& shot = render(yaw, size);
    const Vec2 origin = placed(shot.layout, {196, 180});
    // The middle of the left eye, where the turn shows the cut walls.
    const Float3 P = surface(g.model, -0.36f * float(g.model.face.eyeSpacing), -0.2f);
    // Moves the view off the eye's middle, in points of the magnified render. The target on the
    // small lamp gets the shift divided by `mag`, about 2.4 and 1.4 points; without that the ring
    // would mark a different spot from the one magnified.
    const Vec2 shift(10, 6);
    // Rendered anew at 4.2 times the size, 823.2, instead of enlarging the small picture, so the
    // cut walls keep their detail. The 256 points are twice the loupe's radius.
    const GourdletFrame close =
        closeup(g, yaw, size * mag, screen(g.model, P, yaw, size * mag) + shift, 256, 256);
    const Vec2 target = origin + screen(g.model, P, yaw, size) + shift / mag;

    constexpr double H = 340;
    return makeImage(W, H, sc, [&](Canvas& ctx) {
        NightSky::backdrop(ctx, W, H, false);
        lamp(ctx, shot.frame, shot.layout, origin, true);
        loupe(ctx, close.lit, &close.hot, {492, 170}, 128, target, mag);
    });
}

QImage lightLayers()
{
    const Shot& shot = render(0.1f, 150);
    constexpr double H = 250;
    constexpr double b = W / 3;
    constexpr double y = 116;
    return makeImage(W, H, sc, [&](Canvas& ctx) {
        NightSky::backdrop(ctx, W, H, false);
        const GourdletLayout& lay = shot.layout;
        lamp(ctx, shot.frame, lay, placed(lay, {b / 2, y}), false);
        lamp(ctx, shot.frame, lay, placed(lay, {1.5 * b, y}), true);
        // Painted after the lit lamp, so that it covers any part of the halo reaching into the
        // third column.
        QPainterPath dark;
        dark.addRect(2 * b, 0, b, H);
        ctx.fill(dark, RGBA::black);
        const Vec2 o = placed(lay, {2.5 * b, y});
        // Drawn at full opacity, unlike in lamp(), where this layer is laid over the body at 70%.
        ctx.draw(shot.frame.hot, QRectF(o.x, o.y, lay.w, lay.h));
        const QString labels[] = {QStringLiteral("Unlit"), QStringLiteral("Lit"),
                                  QStringLiteral("Glow only (it flickers)")};
        for (int i = 0; i < 3; ++i)
            text(ctx, labels[i], {b * i, 216, b, 18}, 12.5, Weight::medium);
    });
}

QImage stemCloseup()
{
    const Gourd& g = standard();
    constexpr float yaw = 0.1f;
    constexpr double size = 196;
    constexpr double mag = 3;
    const Shot& shot = render(yaw, size);
    const Vec2 origin = placed(shot.layout, {484, 196});
    // A point on the axis, 0.2 model units above y0(). With x and z both 0 the turn doesn't move
    // it, and only the tilt affects where it lands.
    const Float3 P(0, g.model.y0() + 0.2f, 0);
    const GourdletFrame close =
        closeup(g, yaw, size * mag, screen(g.model, P, yaw, size * mag), 256, 256);
    const Vec2 target = origin + screen(g.model, P, yaw, size);

    constexpr double H = 340;
    return makeImage(W, H, sc, [&](Canvas& ctx) {
        NightSky::backdrop(ctx, W, H, false);
        lamp(ctx, shot.frame, shot.layout, origin, false);
        // An unlit close-up has no glow to add, hence the null pointer. At 3 times, the ring has a
        // radius of about 42.7 points.
        loupe(ctx, close.unlit, nullptr, {188, 170}, 128, target, mag);
    });
}

QImage twist()
{
    const std::array<float, 7> yaws = twistYaws();

    constexpr double H = 168;
    constexpr double column = W / 7;
    return makeImage(W, H, sc, [&](Canvas& ctx) {
        NightSky::backdrop(ctx, W, H, false);
        for (int j = 0; j < 7; ++j) {
            const Shot& s = render(yaws[size_t(j)], 78);
            const double left = column * j;
            // The 0.8 weakens only the halo; the body and its hot layer are drawn as in any lit
            // lamp.
            lamp(ctx, s.frame, s.layout, placed(s.layout, {left + column / 2, 78}), true,
                 GlowTheme::candle, 0.8);
            text(ctx, degrees(double(yaws[size_t(j)]) * 180 / std::numbers::pi),
                 {left, 136, column, 16}, 12, Weight::medium);
        }
    });
}

QImage variety()
{
    struct Row {
        std::int64_t seed;
        GourdletSkin skin;
        CarveStyle carve;
        GlowTheme theme;
    };
    // Each entry fills one cell, four to a row. The height of 364 holds exactly two rows of 182
    // points, so a ninth entry would need a taller picture.
    static constexpr Row rows[] = {
        {11, GourdletSkin::orange, CarveStyle::classic, GlowTheme::candle},
        {42, GourdletSkin::cinderella, CarveStyle::spooky, GlowTheme::blood},
        {7, GourdletSkin::ghost, CarveStyle::cute, GlowTheme::ghost},
        {303, GourdletSkin::heirloom, CarveStyle::mixed, GlowTheme::candle},
        {88, GourdletSkin::orange, CarveStyle::spooky, GlowTheme::witch},
        {2026, GourdletSkin::cinderella, CarveStyle::cute, GlowTheme::candle},
        {5, GourdletSkin::heirloom, CarveStyle::classic, GlowTheme::blood},
        {13, GourdletSkin::ghost, CarveStyle::spooky, GlowTheme::witch},
    };
    constexpr int count = int(std::size(rows));

    constexpr double H = 364;
    return makeImage(W, H, sc, [&](Canvas& ctx) {
        NightSky::backdrop(ctx, W, H, false);
        for (int c = 0; c < count; ++c) {
            const Row& row = rows[c];
            const Shot& s = render(0.1f, 116, row.seed, row.carve, row.skin, row.theme);
            // Entry 5, for example, goes to column 1 of tier 1: its centre is at (255, 262) and
            // its caption at y = 330.
            const int column = c % 4;
            const int tier = c / 4;
            // The theme is needed twice: render() used it for the lit layers, and here it colours
            // the halo.
            lamp(ctx, s.frame, s.layout,
                 placed(s.layout, {170 * (column + 0.5), 182.0 * tier + 80}), true, row.theme,
                 0.85);
            // The titles follow the language setting, which run() has switched to English before
            // any picture is drawn.
            text(ctx, row.skin.title() + QStringLiteral(" · ") + row.theme.title(),
                 {170.0 * column, 182.0 * tier + 148, 170, 16}, 11, Weight::regular,
                 ink.alpha(0.5));
        }
    });
}

QImage fixtures()
{
    struct HandleRow {
        HandleShape shape;
        Finish finish;
        CordStyle cord;
    };
    static constexpr HandleRow handles[] = {
        {HandleShape::ring, Finish::nickel, CordStyle::white},
        {HandleShape::toggle, Finish::walnut, CordStyle::black},
        {HandleShape::bell, Finish::porcelain, CordStyle::white},
        {HandleShape::acorn, Finish::copper, CordStyle::jute},
        {HandleShape::ring, Finish::brass, CordStyle::black},
    };
    constexpr double H = 176;
    // Seven equal columns of about 97 points: the two bulbs take the first two and the five
    // handles the rest.
    constexpr double a = W / 7;

    QImage bulbs[2];
    // Each call has a configuration of its own and fills its own slot, so the two bulbs can be
    // made at the same time. Index 1 is the lit brass one, a pairing the drawing below repeats.
    parallelRows(2, [&](int i) {
        BulbConfig config;
        config.scale = 1.05;
        config.lit = i == 1;
        config.finish = i == 1 ? Finish::brass : Finish::black;
        bulbs[i] = Previews::bulb(config);
    });

    return makeImage(W, H, sc, [&](Canvas& ctx) {
        ctx.linear(gradient({{0, RGBA(0.2, 0.19, 0.22, 1)}, {1, RGBA(0.11, 0.105, 0.12, 1)}}),
                   {0, 0}, {0, H});
        for (int i = 0; i < 2; ++i) {
            const double x = a * (i + 0.5);
            const Vec2 b = pointSize(bulbs[i]);
            // Only the lit bulb gets a glow, painted before the bulb so that it lies behind. Its
            // centre is two thirds down the image, plus the 6 points by which the image is moved
            // down.
            if (i == 1)
                ctx.radial(gradient({{0, RGBA(1, 0.8, 0.5, 0.42)}, {1, RGBA(1, 0.8, 0.5, 0)}}),
                           {x, 0.66 * b.y + 6}, 88);
            ctx.draw(bulbs[i], QRectF(x - b.x / 2, 6, b.x, b.y));
            Previews::drawCanopy(ctx, i == 1 ? Finish::brass : Finish::black, x);
        }
        for (int j = 0; j < 5; ++j) {
            const HandleRow& row = handles[j];
            const HandleGeo geo = HandleGeo::of(row.shape);
            ctx.save();
            // Moving before scaling keeps the column centre in picture points, x = 242.9 for the
            // first handle. Everything after is in units of 1.3 points, so the handle's top at 52
            // lands at 67.6.
            ctx.painter().translate(a * (j + 2.5), 0);
            ctx.painter().scale(1.3, 1.3);
            // The cord ends at the handle's pivot: the handle image is placed at y = 52, and its
            // pivot lies geo.pivot.y below that.
            Previews::cordLine(ctx, {0, FixtureArt::canopyH - 1}, {0, 52 + geo.pivot.y}, row.cord);
            // The art is requested at 2.6, the enlargement of 1.3 times the pixel scale of 2, so
            // that it isn't blurred by being scaled up.
            ctx.draw(
                FixtureArt::canopy(row.finish, 2.6),
                QRectF(-FixtureArt::canopyW / 2, 0, FixtureArt::canopyW, FixtureArt::canopyH + 4));
            ctx.draw(FixtureArt::handle(row.shape, row.finish, 2.6),
                     QRectF(-geo.pivot.x, 52, geo.w, geo.h));
            ctx.restore();
        }
    });
}

} // namespace BlogArt
