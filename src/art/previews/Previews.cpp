/*
 * Composes still pictures of lamps by painting layers back to front on one canvas: the cord first,
 * then the canopy over its upper end, then the layers of the gourd, bulb or handle. Artwork is
 * requested at the shared pixel scale, and the finished image is tagged with the same ratio as the
 * last step. The bulb and the handle make their layers in parallel into local arrays and paint
 * only after every layer is there.
 */
#include "art/previews/Previews.h"

#include "art/Canvas.h"
#include "art/Gradient.h"
#include "art/Image.h"
#include "art/Math.h"
#include "art/fixtures/BulbGeo.h"
#include "art/fixtures/FixtureArt.h"
#include "art/fixtures/HandleGeo.h"
#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/GourdletModel.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "dispatch/Dispatch.h"
#include "model/SettingsRanges.h"

#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The settings window's range of the bulb's size factor; stored values outside it (or not a
// number) would size the layer bitmaps, so they are brought into it here.
double bulbScale(double stored)
{
    return SettingsRanges::bulbScale.clamp(stored, 1.0);
}

// A canopy picture (26 x 12 points) centred on x with its top at the canvas top.
void drawCanopyImage(Canvas& ctx, const QImage& canopy, double x)
{
    // The picture reaches 4 points below canopyH while the cords start at canopyH - 1, so painting
    // the canopy after the cord hides the cord's upper end.
    ctx.draw(canopy,
             QRectF(x - FixtureArt::canopyW / 2, 0, FixtureArt::canopyW, FixtureArt::canopyH + 4));
}

QImage withPointSize(QImage image)
{
    // Only the ratio stored with the image changes, not its pixels: 240 pixels across then count
    // as 120 points.
    image.setDevicePixelRatio(Previews::scale);
    return image;
}

} // namespace

namespace Previews {

void cordLine(Canvas& ctx, Vec2 from, Vec2 to, CordStyle style)
{
    QPainterPath path;
    path.moveTo(from.point());
    path.lineTo(to.point());

    // Save and restore keep the shadow and the round cap to the base stroke, so the braid drawn
    // afterwards casts no second shadow.
    ctx.save();
    ctx.setLineCap(Qt::RoundCap);
    ctx.shadow(0, 1, 1.2, RGBA(0, 0, 0, 0.4), scale);
    ctx.stroke(path, style.base(), style.width());
    ctx.restore();

    static constexpr std::array<double, 2> candy{2.2, 2.2};
    static constexpr std::array<double, 2> braid{1.6, 1.4};
    ctx.setDash(style == CordStyle::candy ? candy : braid, 0);
    ctx.stroke(path, style.braid(), 0.45 * style.width());
    // The dash was set outside the save and restore pair, so it is cleared by hand; otherwise
    // later strokes on this canvas would be dashed too.
    ctx.setDash({}, 0);
}

void drawCanopy(Canvas& ctx, Finish finish, double x)
{
    drawCanopyImage(ctx, FixtureArt::canopy(finish, scale), x);
}

void draw(Canvas& ctx, const QImage& image, const QRectF& rect)
{
    ctx.draw(image, rect);
}

// Renders one frame at the preview yaw and leaves the compositing to the overload below.
QImage gourdlet(const GourdletConfig& config, double size, bool canopy)
{
    const GourdletModel model(static_cast<std::uint64_t>(config.seed), config.carve, config.skin);
    const CarveMask mask(model.face);
    const GourdletFrame frame =
        GourdletRenderer::render(model, mask, yaw, size, scale, config.theme, std::nullopt);
    return gourdlet(config, model, frame, size, canopy);
}

QImage gourdlet(const GourdletConfig& config, const GourdletModel& model,
                const GourdletFrame& frame, double size, bool canopy)
{
    // The layout must come from the same model and size as the frame, because its width and height
    // decide the rectangle the frame is stretched into.
    const GourdletLayout layout = GourdletRenderer::layout(model, size);
    const QImage twine = GourdletRenderer::twine(model, size, config.cordStyle, scale);

    constexpr double top = 18; // the gourd's own canvas sits this far below the top
    return withPointSize(makeImage(layout.w, layout.h + top, scale, [&](Canvas& ctx) {
        const Vec2 pivot = layout.pivot;
        const double cordTop = canopy ? FixtureArt::canopyH - 1 : 0;
        // The pivot is in the gourd's own coordinates, hence the added top. The cord runs 3 points
        // past it, under the body painted later: a pivot at y 10 ends the cord at 31.
        cordLine(ctx, {pivot.x, cordTop}, {pivot.x, pivot.y + top + 3}, config.cordStyle);
        // A Gourdlet has no finish of its own.
        if (canopy)
            drawCanopy(ctx, Finish::black, pivot.x);

        const Vec2 center = layout.center;
        // The halo is painted before the body so that it shows only around it. Its strength
        // follows the glow setting: at 0.5 the alpha is 0.175 in the centre, 0.06 at 45 percent of
        // the radius and 0 at the rim.
        if (config.lit) {
            const RGBA halo = config.theme.halo();
            const double glow = config.glow;
            ctx.radial(gradient({{0, halo.alpha(0.35 * glow)},
                                 {0.45, halo.alpha(0.12 * glow)},
                                 {1, halo.alpha(0)}}),
                       {center.x, center.y + top},
                       0.98 * std::min(layout.h - center.y + top, center.x));
        }
        const QRectF body(0, top, layout.w, layout.h);
        draw(ctx, config.lit ? frame.lit : frame.unlit, body);
        draw(ctx, twine, body);
        if (config.lit) {
            // The hot layer goes over the twine at 70 percent. Opacity is painter state, so it is
            // set back to 1 afterwards.
            ctx.painter().setOpacity(0.7);
            draw(ctx, frame.hot, body);
            ctx.painter().setOpacity(1);
        }
    }));
}

QImage bulb(const BulbConfig& config, bool canopy)
{
    const double s = 0.95 * bulbScale(config.scale);
    // The canvas never gets narrower than 1.25 bulb widths, so small bulbs keep a margin: with s
    // at 0.5, x0 is 0.375 bulb widths; with s at 1.2 the canvas is 1.5 widths and x0 is 0.15.
    const double W = 1.25 * BulbGeo::W * std::max(s, 1.0);
    // The bulb's rectangle starts at y 20, so the 26 extra points leave 6 below it.
    const double H = BulbGeo::H * s + 26;
    const double x0 = (W - BulbGeo::W * s) / 2;
    const double cordX = x0 + BulbGeo::pivot.x * s;

    // The pictures are independent of each other: make them side by side, stack them in order.
    enum { glass, glow, wire, shine, socket, cap, count };
    // Each row writes only its own slot, so no lock is needed. The glow slot stays null for an
    // unlit bulb and the cap slot without a canopy.
    QImage layers[count];
    parallelRows(count, [&](int i) {
        switch (i) {
        case glass:
            layers[i] = FixtureArt::glassBase(s, scale);
            break;
        case glow:
            if (config.lit)
                layers[i] = FixtureArt::innerGlow(s, scale);
            break;
        case wire:
            layers[i] = FixtureArt::filament(config.lit, s, scale);
            break;
        case shine:
            layers[i] = FixtureArt::highlights(s, scale);
            break;
        case socket:
            layers[i] = FixtureArt::socket(config.finish, s, scale);
            break;
        case cap:
            if (canopy)
                layers[i] = FixtureArt::canopy(config.finish, scale);
            break;
        }
    });

    return withPointSize(makeImage(W, H, scale, [&](Canvas& ctx) {
        // The cord ends at y 26, 6 points inside the bulb's rectangle, so the layers painted later
        // overlap its lower end.
        cordLine(ctx, {cordX, canopy ? FixtureArt::canopyH - 1 : 0}, {cordX, 26}, config.cordStyle);
        if (canopy)
            drawCanopyImage(ctx, layers[cap], cordX);
        const QRectF rect(x0, 20, BulbGeo::W * s, BulbGeo::H * s);
        // This list is the stacking order, back to front. The cap is left out because it has its
        // own rectangle and is already painted.
        for (const int i : {glass, glow, wire, shine, socket}) {
            if (!layers[i].isNull())
                draw(ctx, layers[i], rect);
        }
    }));
}

QImage handle(const HandleConfig& config)
{
    const HandleGeo g = HandleGeo::of(config.shape);
    // A narrow handle still gets 60 points: a width of 30 gives 60, a width of 50 gives 70.
    const double W = std::max(g.w + 20, 60.0);
    const double H = g.h + 50;
    const double cx = W / 2;
    QImage parts[2];
    parallelRows(2, [&](int i) {
        parts[i] = i == 0 ? FixtureArt::canopy(config.finish, scale)
                          : FixtureArt::handle(config.shape, config.finish, scale);
    });
    return withPointSize(makeImage(W, H, scale, [&](Canvas& ctx) {
        cordLine(ctx, {cx, FixtureArt::canopyH - 1}, {cx, 46 + g.pivot.y}, config.cordStyle);
        drawCanopyImage(ctx, parts[0], cx);
        // Shifting by the pivot puts the handle's attachment point under the cord even when it is
        // not in the middle of the picture.
        draw(ctx, parts[1], QRectF(cx - g.pivot.x, 46, g.w, g.h));
    }));
}

} // namespace Previews
