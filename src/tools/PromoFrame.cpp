/*
 * Composes one frame of the teaser for a time t. `draw` lays down the night sky, then the desktop,
 * lamps, smoke and pointer under a camera that zooms in on the gourdlet near the end, and finally
 * the captions and the end card in the frame's own coordinates. Fades and moves are computed from
 * t alone, with no state carried from frame to frame; the scene's positions and darkness come in
 * with the `Shot`. The grain tile, the smoke picture and the text tables are built on first use
 * and kept. The text and font helpers also serve the desktop's drawing.
 */
#include "tools/PromoFrame.h"

#include "art/Colors.h"
#include "art/Gradient.h"
#include "art/Image.h"
#include "art/Math.h"
#include "art/Paths.h"
#include "art/RNG.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "scene/layers/LayerRenderer.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace PromoVideo {

namespace {

// Grey noise at an alpha of 0.035, one random value per pixel, row by row. It is made at scale 1
// because `addGrain` shrinks it to 128 / scale points, which brings each value back to one pixel
// of the frame.
const QImage& grainTile()
{
    static const QImage tile = forFrames(makeImage(128, 128, 1, [](Canvas& c) {
        RNG rng(5);
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const double v = rng.unit();
                c.painter().fillRect(QRectF(x, y, 1, 1), toQColor(RGBA(v, v, v, 0.035)));
            }
        }
    }));
    return tile;
}

const QImage& smokeImage()
{
    static const QImage image = forFrames(GourdletRenderer::smokePuff());
    return image;
}

// The desktop pictures, light under dark at the scene's darkness. Drawn straight onto the
// frame while the desktop is opaque; during the end zoom, as one group faded over the sky.
void drawDesktop(Canvas& c, const Art& art, double dark, double alpha)
{
    // The light picture stays opaque and the dark one is blended over it: darkness 0.25 shows a
    // quarter dark and three quarters light. A picture that would not be seen is skipped. The
    // opacity is set outright rather than multiplied, so the painter has to come in at 1.
    const auto paint = [&](QPainter& p) {
        if (dark < 1)
            p.drawImage(region, art.light);
        if (dark > 0) {
            p.setOpacity(dark);
            p.drawImage(region, art.dark);
            p.setOpacity(1);
        }
    };
    QPainter& p = c.painter();
    if (alpha >= 1) {
        p.save();
        p.setOpacity(1);
        paint(p);
        p.restore();
        return;
    }
    // Fading the two pictures one by one would let them add up: at alpha 0.5 and darkness 0.5 they
    // would cover 1 - 0.5 * 0.75 = 0.625 of the sky instead of 0.5. So they are blended in an
    // image of their own first.
    const QTransform toDevice = p.deviceTransform();
    // Rounded outwards to whole pixels and cut to the frame, so the group holds only what can be
    // seen, however far the zoom enlarges the desktop.
    const QRect deviceRect = toDevice.mapRect(region).toAlignedRect() &
                             QRect(0, 0, p.device()->width(), p.device()->height());
    if (deviceRect.isEmpty())
        return;
    QImage group(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    group.fill(Qt::transparent);
    {
        QPainter gp(&group);
        // The inner block ends this painter before the group is drawn. Its transform is the
        // frame's, followed by a shift of the group's corner to (0, 0), so the desktop lands on
        // the same pixels as when drawn directly.
        gp.setRenderHints(p.renderHints());
        gp.setTransform(toDevice * QTransform::fromTranslate(-deviceRect.x(), -deviceRect.y()));
        paint(gp);
    }
    p.save();
    // The group is already in device pixels; with the zoom still set it would be scaled a second
    // time.
    p.resetTransform();
    p.setOpacity(alpha);
    p.drawImage(deviceRect.topLeft(), group);
    p.restore();
}

// A missing lamp or one faded out draws nothing, and writing the test as !(alpha > 0) rejects a
// NaN as well. The lamp's own origin is put at the region's left edge, `pad` points above the top
// of the screen.
void drawLamp(Canvas& c, Layer* lamp, double alpha, double now)
{
    if (!lamp || !(alpha > 0))
        return;
    c.save();
    c.painter().translate(region.left(), -pad);
    if (alpha < 1)
        c.painter().setOpacity(alpha);
    LayerRenderer::render(c.painter(), *lamp, now);
    c.restore();
}

// Age drives everything: a puff with scale0 0.5 at age 1 has an opacity of 0.45 and a side of 24 *
// 0.95 = 22.8 points. The clamp keeps the opacity at 0 from an age of about 1.82 on. `spin` is in
// radians per unit of age, hence the conversion for Qt, and the square is centred on the origin so
// that it turns about its middle.
void drawSmoke(Canvas& c, std::span<const Puff> puffs)
{
    for (const Puff& puff : puffs) {
        c.save();
        c.painter().setOpacity(clamp(1 - 0.55 * puff.age, 0.0, 1.0));
        c.painter().translate(puff.p.point());
        c.painter().rotate(puff.age * puff.spin * 180 / std::numbers::pi);
        const double s = 24 * (puff.scale0 + 0.45 * puff.age);
        c.draw(smokeImage(), QRectF(-s / 2, -s / 2, s, s));
        c.restore();
    }
}

} // namespace

// Each entry starts with the second its caption begins to appear and the second it begins to
// leave. Leaving takes 0.35 s, so the first is gone at 4.25, before the next starts at 4.4. All
// captions share one place, so the gaps must stay longer than that fade.
const std::array<Caption, 3>& captions()
{
    static const std::array<Caption, 3> table{{
        {1.8,
         3.9,
         {QStringLiteral("Light the gourdlet."), QStringLiteral("Your desktop goes dark.")},
         {QStringLiteral("点亮Gourdlet，"), QStringLiteral("整个桌面一起暗下来。")}},
        {4.4,
         6.3,
         {QStringLiteral("It hangs on a real cord."), QStringLiteral("Swing it. Spin it.")},
         {QStringLiteral("它挂在真的绳子上，"), QStringLiteral("拽一拽，晃一晃。")}},
        {6.9,
         8.8,
         {QStringLiteral("Pull the bulb’s cord."), QStringLiteral("Light Mode is back.")},
         {QStringLiteral("拉一下灯泡，"), QStringLiteral("回到浅色模式。")}},
    }};
    return table;
}

const EndCardText& endCard(Lang lang)
{
    static const EndCardText en{
        QStringLiteral("Glowhook"),
        QStringLiteral("A jack-o’-lantern for the top of your screen."),
        QStringLiteral("Free · ") + QLatin1String(webAddress),
    };
    static const EndCardText zh{
        QStringLiteral("Gourdlet灯"),
        QStringLiteral("给你的屏幕顶端挂一盏Gourdlet灯。"),
        QStringLiteral("免费 · ") + QLatin1String(webAddress),
    };
    return lang == Lang::zh ? zh : en;
}

// The polynomial 6u^5 - 15u^4 + 10u^3, which starts and stops with no speed and no acceleration;
// halfway it gives 0.125 * 4 = 0.5. Outside e0 to e1 the result stays at 0 or 1. The two edges
// must differ, as their distance is the divisor.
double smootherstep(double e0, double e1, double x)
{
    const double u = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return u * u * u * (u * (6 * u - 15) + 10);
}

// The format of the encoder's canvases, so a picture drawn in many frames is converted once
// instead of each time.
QImage forFrames(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QFont font(const Canvas& c, double size, ToolFonts::Weight weight, bool display)
{
    return ToolFonts::font(size, weight, *c.painter().device(), display);
}

void drawText(Canvas& c, const QString& text, const QFont& font, const RGBA& color,
              const QRectF& box, Qt::Alignment alignment)
{
    QPainter& p = c.painter();
    p.save();
    p.setFont(font);
    p.setPen(toQColor(color));
    p.drawText(box, int(alignment | Qt::AlignTop | Qt::TextWordWrap), text);
    p.restore();
}

// Here `at` is the top left corner of the text. Qt places text by its baseline, so the ascent is
// added, measured for the device being painted on.
void drawText(Canvas& c, const QString& text, const QFont& font, const RGBA& color, QPointF at)
{
    QPainter& p = c.painter();
    p.save();
    p.setFont(font);
    p.setPen(toQColor(color));
    p.drawText(at + QPointF(0, QFontMetricsF(font, p.device()).ascent()), text);
    p.restore();
}

QSizeF textSize(const Canvas& c, const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font, c.painter().device());
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

// Tiles are laid from the rectangle's top left corner, and the last ones may reach past its right
// and bottom edges, where the clip cuts them off. Intersecting keeps a clip the caller has already
// set.
void addGrain(Canvas& c, const QRectF& rect)
{
    const QImage& tile = grainTile();
    const double side = 128 / scale;
    c.save();
    c.painter().setClipRect(rect, Qt::IntersectClip);
    for (double y = rect.top(); y < rect.bottom(); y += side) {
        for (double x = rect.left(); x < rect.right(); x += side)
            c.painter().drawImage(QRectF(x, y, side, side), tile);
    }
    c.restore();
}

// One star for every 1400 square points, so a frame of 700 by 400 would get 200. The four draws
// sit in named variables because C++ leaves the order in which arguments are evaluated open, and
// another order would give another sky.
QImage night(const Format& format)
{
    const double w = format.size.width();
    const double h = format.size.height();
    return forFrames(makeImage(w, h, scale, [&](Canvas& c) {
        c.linear(gradient({{0, RGBA(0.075, 0.052, 0.105)},
                           {0.6, RGBA(0.042, 0.029, 0.062)},
                           {1, RGBA(0.024, 0.017, 0.036)}}),
                 Vec2(0, 0), Vec2(0, h));
        RNG rng(7);
        const int stars = int(w * h / 1400);
        for (int i = 0; i < stars; ++i) {
            const double x = rng.d(0, w);
            const double y = rng.d(0, h);
            const double r = rng.d(0.18, 0.5);
            const double alpha = rng.d(0.04, 0.22);
            c.fill(ellipse(Vec2(x, y), r, r), RGBA(1, 0.95, 0.9, alpha));
        }
        addGrain(c, QRectF(0, 0, w, h));
    }));
}

// The arrow's tip is at (0, 0), so `p` is the very point being clicked. The white line is 2.2 wide
// and the black fill covers its inner half, leaving a rim of 1.1. The shadow is cleared in between
// so that the fill doesn't darken that rim.
void drawCursor(Canvas& c, Vec2 p, double alpha)
{
    const QPainterPath arrow = polygon(
        {{0, 0}, {0, 17}, {4.1, 13.2}, {6.8, 19.3}, {9.5, 18.1}, {6.9, 12.2}, {12.2, 12.2}});
    c.save();
    c.painter().setOpacity(alpha);
    c.painter().translate(p.point());
    c.setLineJoin(Qt::RoundJoin);
    c.shadow(0, 0.8, 2.2, RGBA(0, 0, 0, 0.35), scale);
    c.stroke(arrow, RGBA::white, 2.2);
    c.clearShadow();
    c.fill(arrow, RGBA::black);
    c.restore();
}

void drawCaptions(Canvas& c, Lang lang, const Format& format, double t, double dark)
{
    const double w = format.size.width();
    const double size = format.caption.size;
    const RGBA ink = RGBA(0.11, 0.11, 0.13, 1).mix(RGBA(0.97, 0.96, 0.95, 1), dark);
    QFont face = font(c, size, ToolFonts::Weight::semibold);
    face.setLetterSpacing(QFont::AbsoluteSpacing, size * -0.01);
    const Qt::Alignment alignment = format.caption.centered ? Qt::AlignHCenter : Qt::AlignLeft;
    // Centred captions use the full width; the others run from their x to 12 points short of the
    // right edge.
    const double x = format.caption.centered ? 0 : format.caption.x;
    const double width = format.caption.centered ? w : w - x - 12;

    for (const Caption& caption : captions()) {
        // A coarse test that skips captions out of their time; its 0.4 s after t1 leaves room for
        // the whole fade of 0.35 s.
        if (!(caption.t0 < t && t < caption.t1 + 0.4))
            continue;
        // `a` runs over the entrance and `b` over the exit. For the first caption, t = 2.0 gives a
        // = 0.5, so it is half opaque and 5 points below its place. On the way out `l` stays 1, so
        // the text fades without moving.
        const double a = clamp((t - caption.t0) / 0.4, 0.0, 1.0);
        const double b = clamp((t - caption.t1) / 0.35, 0.0, 1.0);
        const double l = smootherstep(0, 1, a);
        const double o = l * (1 - smootherstep(0, 1, b));
        const std::array<QString, 2>& lines = caption.lines(lang);
        if (o <= 0.001 || (lines[0].isEmpty() && lines[1].isEmpty()))
            continue;
        const double y = format.caption.y + 10 * (1 - l);
        c.save();
        c.painter().setOpacity(o);
        drawText(c, lines[0], face, ink, QRectF(x, y, width, 1.4 * size), alignment);
        drawText(c, lines[1], face, ink.alpha(0.55), QRectF(x, y + 1.22 * size, width, 1.4 * size),
                 alignment);
        c.restore();
    }
}

void drawEndCard(Canvas& c, Lang lang, const Format& format, const PromoMusic::Beats& beats,
                 double t)
{
    std::array<double, 3> times;
    for (std::size_t i = 0; i < times.size(); ++i)
        times[i] = beats.t(PromoMusic::endCard[i]);
    // Nothing is drawn before the title's beat, which relies on the title being the first of the
    // three rows to appear.
    if (t <= times[0])
        return;
    const double size = format.end.title;
    const EndCardText& text = endCard(lang);
    struct Row {
        const QString& text;
        double size;
        ToolFonts::Weight weight;
        RGBA color;
        double start;
        double offset;
    };
    // Sizes and offsets all follow from the title's size: with 40, the line is 17.6 points, 51.2
    // below the title's top, and the link 15.2 points, 89.2 below.
    const Row rows[] = {
        {text.title, size, ToolFonts::Weight::bold, RGBA(0.98, 0.96, 0.94, 1), times[0], 0},
        {text.line, 0.44 * size, ToolFonts::Weight::regular, RGBA(0.98, 0.96, 0.94, 0.72), times[1],
         1.28 * size},
        {text.link, 0.38 * size, ToolFonts::Weight::medium, RGBA(1, 0.62, 0.22, 1), times[2],
         1.28 * size + 0.95 * size},
    };
    for (const Row& row : rows) {
        // Each row fades in over 0.6 s from its own beat, while rising the last 8 points to its
        // place.
        const double k = smootherstep(0, 1, clamp((t - row.start) / 0.6, 0.0, 1.0));
        if (k <= 0)
            continue;
        QFont face = font(c, row.size, row.weight);
        // Only text larger than 20 points is set tighter: 40 points gets -0.6 between letters,
        // smaller rows none.
        face.setLetterSpacing(QFont::AbsoluteSpacing, row.size > 20 ? row.size * -0.015 : 0);
        c.save();
        c.painter().setOpacity(k);
        drawText(
            c, row.text, face, row.color,
            QRectF(0, format.end.y + row.offset + 8 * (1 - k), format.size.width(), 1.5 * row.size),
            Qt::AlignHCenter);
        c.restore();
    }
}

// The night sky fills the whole frame first, so it is what shows wherever the desktop has faded.
void draw(Canvas& c, const Shot& shot, Lang lang, const Format& format, const Art& art,
          const PromoMusic::Beats& beats, double t)
{
    const double w = format.size.width();
    const double h = format.size.height();
    c.draw(art.night, QRectF(0, 0, w, h));

    const double z = smootherstep(10.6, 11.8, t);
    const double m = 1 + z * (format.endZoom - 1);
    const Vec2 o = format.origin;
    c.save();
    c.painter().scale(m, m);
    // The translation applies before the scale, so it names the screen point at the frame's top
    // left corner. At z = 0 that is the format's origin. At z = 1 it is gourdletX - w / (2 *
    // endZoom), which puts the gourdlet at endZoom * w / (2 * endZoom) = w / 2, the middle, with
    // the top of the screen at the top of the frame.
    c.painter().translate(-(o.x + z * (gourdletX - w / (2 * format.endZoom) - o.x)),
                          -(o.y + z * (0 - o.y)));

    // The desktop and the bulb share this fade and are gone at 11.7 s, just before the zoom ends
    // at 11.8; the gourdlet stays opaque and is left hanging in the night. The pointer goes
    // earlier, between 10.4 and 10.8 s.
    const double a = 1 - smootherstep(10.6, 11.7, t);
    if (a > 0)
        drawDesktop(c, art, shot.dark, a);
    drawLamp(c, shot.gourdlet, 1, shot.now);
    drawLamp(c, shot.bulb, a, shot.now);
    drawSmoke(c, shot.puffs);
    const double k = smoothstep(10.4, 10.8, t);
    if (1 - k > 0)
        drawCursor(c, shot.pointer, 1 - k);
    // Ends the camera, so the captions and the end card keep their size and place during the zoom.
    c.restore();

    drawCaptions(c, lang, format, t, shot.dark);
    drawEndCard(c, lang, format, beats, t);
}

} // namespace PromoVideo
