/*
 * Makes a website's pictures and writes them as PNG files. run() pairs each file name with a
 * function that makes its picture, then walks the list in order and ends at the first write that
 * fails. Two Scene constants share one drawing path, scene(), which layers sky, menu bar, optional
 * title and three lamps; the other entries are single lamps and fixtures. One GourdletRenders
 * serves all the Gourdlet pictures and has to outlive the list, whose functions hold references to
 * it.
 */
#include "tools/SiteArt.h"

#include "art/Canvas.h"
#include "art/Gradient.h"
#include "art/Image.h"
#include "art/fixtures/FixtureArt.h"
#include "art/fixtures/SolidArt.h"
#include "art/previews/Previews.h"
#include "model/BulbConfig.h"
#include "model/HandleConfig.h"
#include "tools/GourdletRenders.h"
#include "tools/NightSky.h"
#include "tools/ToolFonts.h"
#include "tools/ToolOutput.h"
#include "tools/ToolSymbols.h"

#include <QPainterPath>

#include <functional>
#include <vector>

namespace SiteArt {

namespace {

using ToolFonts::Weight;

// The night desktop: the values that differ between the hero and the social card.
struct Scene {
    // In points: the hero's 1440 x 720 become 2880 x 1440 pixels at scale 2.
    double w = 0;
    double h = 0;
    // The left edge of the clock's text. Both scenes leave 170 points from here to the right side
    // (1440 - 1270 and 1200 - 1030).
    double clockX = 0;
    bool title = false;
    // Like bulbX and handleX, the middle of the lamp; each picture is placed half its width to the
    // left of it.
    double gourdletX = 0;
    double gourdletSize = 0;
    double bulbX = 0;
    double handleX = 0;
};

// The Gourdlet hangs in the exact middle, 720 of 1440 points.
constexpr Scene hero = {.w = 1440,
                        .h = 720,
                        .clockX = 1270,
                        .title = false,
                        .gourdletX = 720,
                        .gourdletSize = 230,
                        .bulbX = 970,
                        .handleX = 490};

// The title block starts at x 70, so all three lamps stand in the right half, from 630 on.
constexpr Scene socialCard = {.w = 1200,
                              .h = 630,
                              .clockX = 1030,
                              .title = true,
                              .gourdletX = 840,
                              .gourdletSize = 250,
                              .bulbX = 1070,
                              .handleX = 630};

// The size of a preview picture in points: its pixels at the preview scale.
QSizeF pointSize(const QImage& image)
{
    return QSizeF(image.width() / Previews::scale, image.height() / Previews::scale);
}

void text(Canvas& ctx, const QString& s, double size, Weight weight, double alpha,
          const QRectF& rect)
{
    // The font is made for the device being painted on, because ToolFonts converts the size with
    // that device's dpi.
    QPainter& p = ctx.painter();
    ToolFonts::drawText(p, s, ToolFonts::font(size, weight, *p.device()), RGBA::white.alpha(alpha),
                        rect);
}

void sky(Canvas& ctx, const Scene& v)
{
    ctx.linear(gradient({{0, RGBA(0.12, 0.08, 0.19, 1)},
                         {0.6, RGBA(0.06, 0.04, 0.10, 1)},
                         {1, RGBA(0.03, 0.02, 0.05, 1)}}),
               {0, 0}, {0, v.h});
    // The count follows the area, so both pictures have the same density: 1440 x 720 / 4000 gives
    // 259 stars, 1200 x 630 / 4000 gives 189.
    NightSky::stars(ctx, {.count = static_cast<int>(v.w * v.h / 4000),
                          .x1 = v.w,
                          .y0 = 30, // never in the menu bar
                          .y1 = v.h,
                          .r0 = 0.3,
                          .r1 = 1,
                          .a0 = 0.05,
                          .a1 = 0.3});
}

void menuBar(Canvas& ctx, const Scene& v)
{
    // The bar is translucent and needs the sky under it. The hairline takes its last half point,
    // one pixel at scale 2.
    QPainterPath bar;
    bar.addRect(0, 0, v.w, 28);
    ctx.fill(bar, RGBA(0.16, 0.13, 0.20, 0.82));
    QPainterPath hairline;
    hairline.addRect(0, 27.5, v.w, 0.5);
    ctx.fill(hairline, RGBA(1, 1, 1, 0.08));

    ToolSymbols::launcher(ctx, QRectF(18, 5, 600, 21), 14, RGBA::white.alpha(0.9));
    // The text boxes are much wider than their texts, since drawText wraps at words and a tight
    // box could break a label in two.
    text(ctx, "Glowhook", 13, Weight::bold, 0.92, QRectF(46, 6, 600, 19.5));
    text(ctx, "File    Edit    View    Window", 13, Weight::regular, 0.75,
         QRectF(160, 6, 600, 19.5));
    text(ctx, "Sat Oct 31  9:41 PM", 13, Weight::medium, 0.85, QRectF(v.clockX, 6, 600, 19.5));
}

void titleBlock(Canvas& ctx)
{
    // Each line has its own box at a fixed place, the two lower ones 38 points apart, so a change
    // of the title's size moves nothing else.
    text(ctx, "Glowhook", 64, Weight::bold, 0.97, QRectF(70, 264.6, 600, 96));
    text(ctx, "A jack-o'-lantern for your desktop's menu bar.", 26, Weight::regular, 0.72,
         QRectF(72, 350.6, 620, 39));
    text(ctx, "Click to light it. Your desktop goes dark.", 26, Weight::regular, 0.72,
         QRectF(72, 388.6, 620, 39));
}

void gourdletLamp(Canvas& ctx, const Scene& v, GourdletRenders& renders)
{
    GourdletConfig config;
    config.lit = true;
    config.cordStyle = CordStyle::jute;
    config.cord = 80;
    const QImage preview = renders.preview(config, v.gourdletSize);
    const QSizeF size = pointSize(preview);
    const double gx = v.gourdletX;

    // The canopy starts at 26, two points inside the 28-point bar, so the lamp seems fixed to it.
    // The cord is drawn next and starts at 33, within the canopy's box, which leaves no gap
    // between them.
    ctx.draw(FixtureArt::canopy(Finish::black, 2), QRectF(gx - 13, 26, 26, 12));
    QPainterPath cord;
    cord.moveTo(gx, 33);
    cord.lineTo(gx, 72);
    ctx.stroke(cord, CordStyle(CordStyle::jute).base(), 2.4);
    const RGBA halo = GlowTheme(GlowTheme::candle).halo();
    // The glow goes over the cord but under the lamp, and its last stop has alpha 0 so no rim
    // shows. It follows the picture's size: one 200 wide and 300 high gets its centre at 72 + 186
    // = 258 and a radius of 300.
    ctx.radial(gradient({{0, halo.alpha(0.42)}, {0.3, halo.alpha(0.15)}, {1, halo.alpha(0)}}),
               {gx, 72 + 0.62 * size.height()}, 1.5 * size.width());
    ctx.draw(preview, QRectF(gx - size.width() / 2, 72, size.width(), size.height()));
}

void bulbLamp(Canvas& ctx, const Scene& v)
{
    BulbConfig config;
    config.lit = true;
    config.scale = 1.25;
    const QImage preview = Previews::bulb(config);
    const QSizeF size = pointSize(preview);
    const double bx = v.bulbX;

    // Drawn first so that the glow stays behind canopy and bulb. Its radius is fixed, unlike the
    // Gourdlet's, so another config.scale moves its centre but does not widen it.
    ctx.radial(gradient({{0, RGBA(1, 0.8, 0.5, 0.35)}, {1, RGBA(1, 0.8, 0.5, 0)}}),
               {bx, 30 + 0.68 * size.height()}, 160);
    ctx.draw(FixtureArt::canopy(Finish::black, 2), QRectF(bx - 13, 26, 26, 12));
    ctx.draw(preview, QRectF(bx - size.width() / 2, 30, size.width(), size.height()));
}

void handleLamp(Canvas& ctx, const Scene& v)
{
    HandleConfig config;
    config.shape = HandleShape::ring;
    config.finish = Finish::brass;
    config.cordStyle = CordStyle::white;
    const QImage preview = Previews::handle(config);
    const QSizeF size = pointSize(preview);
    // The handle's picture gets no separate canopy, cord or glow here; its top edge sits two
    // points inside the bar.
    ctx.draw(preview, QRectF(v.handleX - size.width() / 2, 26, size.width(), size.height()));
}

// The default lamp: seed 11, classic carve, orange skin, candle theme, jute cord.
GourdletConfig heroGourdlet(bool lit)
{
    GourdletConfig config;
    config.lit = lit;
    return config;
}

// What differs between the numbered Gourdlet stills. A setting without a field here comes from
// rowConfig() or keeps GourdletConfig's default.
struct GourdletRow {
    std::int64_t seed;
    GourdletSkin skin;
    CarveStyle carve;
    GlowTheme theme;
    bool lit;
};

// The position gives the file number, so a row put in the middle renames the pictures after it.
const GourdletRow gourdletRows[] = {
    {11, GourdletSkin::orange, CarveStyle::classic, GlowTheme::candle, true},
    {42, GourdletSkin::cinderella, CarveStyle::spooky, GlowTheme::blood, true},
    {7, GourdletSkin::ghost, CarveStyle::cute, GlowTheme::ghost, true},
    {303, GourdletSkin::heirloom, CarveStyle::mixed, GlowTheme::candle, false},
    {88, GourdletSkin::orange, CarveStyle::spooky, GlowTheme::witch, true},
    {2026, GourdletSkin::orange, CarveStyle::cute, GlowTheme::candle, false},
};

struct HandleRow {
    HandleShape shape;
    Finish finish;
};

// Numbered by position like gourdletRows, with a count of its own from 1.
const HandleRow handleRows[] = {
    {HandleShape::ring, Finish::nickel},    {HandleShape::toggle, Finish::walnut},
    {HandleShape::bell, Finish::porcelain}, {HandleShape::acorn, Finish::copper},
    {HandleShape::ring, Finish::brass},     {HandleShape::toggle, Finish::oak},
};

GourdletConfig rowConfig(const GourdletRow& row)
{
    GourdletConfig config;
    // One cord length for all the rows, so it is set here and not in the table.
    config.cord = 30;
    config.seed = row.seed;
    config.skin = row.skin;
    config.carve = row.carve;
    config.theme = row.theme;
    config.lit = row.lit;
    return config;
}

BulbConfig bulbStill(bool lit)
{
    BulbConfig config;
    config.lit = lit;
    config.scale = 1.4;
    // The finish changes with the light, so the two bulb stills differ in more than the glow.
    config.finish = lit ? Finish::brass : Finish::black;
    return config;
}

// The night desktop at pixel scale 2.
QImage scene(const Scene& v, GourdletRenders& renders)
{
    return makeImage(v.w, v.h, 2, [&](Canvas& ctx) {
        // Back to front: the bar lets the sky through, and the lamps come last because they
        // overlap the bar's lower edge.
        sky(ctx, v);
        menuBar(ctx, v);
        if (v.title)
            titleBlock(ctx);
        gourdletLamp(ctx, v, renders);
        bulbLamp(ctx, v);
        handleLamp(ctx, v);
    });
}

} // namespace

int run(const QString& dir)
{
    const ToolOutput::Folder folder("site-art", dir);
    // Done before any drawing, so an unusable folder ends the run at once.
    if (!folder.make())
        return 1;
    GourdletRenders renders;

    // Each picture is made when its turn comes, so a run stopped early leaves a prefix.
    std::vector<std::pair<QString, std::function<QImage()>>> files = {
        {"hero.png", [&] { return scene(hero, renders); }},
        {"hero-gourdlet-off.png", [&] { return renders.preview(heroGourdlet(false), 260); }},
        {"hero-gourdlet-on.png", [&] { return renders.preview(heroGourdlet(true), 260); }},
        {"canopy.png", [] { return FixtureArt::canopy(Finish::brass, 4); }},
        {"og.png", [&] { return scene(socialCard, renders); }},
    };
    int n = 0;
    for (const GourdletRow& row : gourdletRows) {
        // The name is built now, while n has this row's number, but the picture is made later.
        // Capturing row by reference is sound because it refers to the element of the static
        // table, not to a loop copy.
        files.push_back({QString("gourdlet-%1.png").arg(++n),
                         [&renders, &row] { return renders.preview(rowConfig(row), 200); }});
    }
    files.push_back({"bulb-off.png", [] { return Previews::bulb(bulbStill(false)); }});
    files.push_back({"bulb-on.png", [] { return Previews::bulb(bulbStill(true)); }});
    // Starts again so that the handles begin at handle-1.png.
    n = 0;
    for (const HandleRow& row : handleRows) {
        files.push_back({QString("handle-%1.png").arg(++n),
                         [&row] { return SolidArt::handle(row.shape, row.finish, 4); }});
    }

    for (const auto& [name, make] : files) {
        // Files written before a failure stay in the folder.
        if (!folder.writePNG(make(), name))
            return 1;
    }
    return 0;
}

} // namespace SiteArt
