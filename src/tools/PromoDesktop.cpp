/*
 * Paints the mock desktop as one still picture, in light or dark and in either language. `desktop`
 * makes a canvas of the region's size, moves the origin so that every painter can work in screen
 * coordinates, and then paints back to front: wallpaper, notes window, menu bar. The window and
 * the bar place their icons through `symbol`, which draws each one from paths or text measured in
 * fractions of its size. The scattered stars come from a generator with a fixed seed, and the
 * texts and positions are constants, so the order of drawing and of random draws is part of the
 * picture.
 */
#include "tools/PromoDesktop.h"

#include "art/Colors.h"
#include "art/Gradient.h"
#include "art/Image.h"
#include "art/MenuBarIcon.h"
#include "art/Paths.h"
#include "art/RNG.h"
#include "tools/PromoFrame.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace PromoVideo {

namespace {

// The top bar's text size: the desktop's usual 14 points.
constexpr double clockSize = 14;

RGBA grey(double white, double alpha = 1)
{
    return RGBA(white, white, white, alpha);
}

// Each star takes four numbers from the generator, held in named variables so that their order is
// fixed; one draw more or less would move all the later stars. The factor 1 - y / 300 dims stars
// towards the horizon, from about 0.91 at y = 28 to 0.13 at y = 260, and stays positive only while
// y is below 300.
void stars(Canvas& c, std::uint64_t seed, int count)
{
    RNG rng(seed);
    for (int i = 0; i < count; ++i) {
        const double x = rng.d(1560, 2240);
        const double y = rng.d(28, 260);
        const double r = rng.d(0.25, 0.75);
        const double k = rng.d(0.08, 0.5);
        c.fill(ellipse(Vec2(x, y), r, r), RGBA(1, 0.97, 0.92, (1 - y / 300) * k));
    }
}

// The halo goes down first and unclipped, 90 points wide around the centre, so that the disc
// covers its bright middle.
void moon(Canvas& c)
{
    const Vec2 centre(2150, 108);
    c.radial(gradient({{0, RGBA(0.85, 0.88, 1, 0.2)},
                       {0.4, RGBA(0.85, 0.88, 1, 0.06)},
                       {1, RGBA(0.85, 0.88, 1, 0)}}),
             centre, 90);
    // The clip gives the disc its edge, since the shading below is wider than the disc. Its centre
    // sits 4 points left of and above the moon's, which puts the light on the upper left; the far
    // rim is then 14 + 5.7 = 19.7 points away, just inside the gradient's radius of 20.
    c.save();
    c.clip(ellipse(centre, 14, 14));
    c.radial(gradient({{0, RGBA(0.99, 0.97, 0.9)}, {1, RGBA(0.86, 0.85, 0.8)}}), Vec2(2146, 104),
             20);
    struct Crater {
        Vec2 at;
        double r;
        double alpha;
    };
    const Crater craters[] = {{{2146, 110}, 3.2, 0.1},
                              {{2155, 105}, 2.2, 0.08},
                              {{2152, 114}, 1.8, 0.07},
                              {{2144, 103}, 1.4, 0.06}};
    for (const Crater& crater : craters)
        c.fill(ellipse(crater.at, crater.r, crater.r), RGBA(0.45, 0.43, 0.4, crater.alpha));
    c.restore();
}

// One sine term of a ridge line: amplitude and wavelength in points, phase in radians. It is added
// to a y that grows downwards, so a positive value lowers the crest.
struct Wave {
    double amplitude;
    double wavelength;
    double phase;
};

// One layer of hills. `base` is the y its crest swings around, and the two waves together set how
// far: 16 + 7 = 23 points either way for the first ridge, 30 + 10 = 40 for the last. Each
// appearance has its own pair of colours for the top and bottom of the fill.
struct Ridge {
    double base;
    Wave waves[2];
    RGBA lightTop, lightBottom, darkTop, darkBottom;
};

// Ridges are painted from far to near, with bases going down the screen from 238 to 396, so each
// one hides the foot of the one before. Their order in the table is therefore the depth order, and
// the colours darken along it in both appearances.
void hills(Canvas& c, bool dark)
{
    const Ridge ridges[] = {
        {238,
         {{16, 260, 0.4}, {7, 95, 1.7}},
         {0.8, 0.82, 0.9},
         {0.84, 0.84, 0.9},
         {0.13, 0.155, 0.27},
         {0.11, 0.13, 0.235}},
        {282,
         {{22, 330, 2.1}, {8, 120, 0.3}},
         {0.66, 0.71, 0.84},
         {0.72, 0.75, 0.86},
         {0.095, 0.115, 0.215},
         {0.08, 0.095, 0.18}},
        {334,
         {{26, 410, 4.0}, {9, 140, 2.6}},
         {0.5, 0.57, 0.74},
         {0.56, 0.62, 0.77},
         {0.065, 0.08, 0.16},
         {0.055, 0.065, 0.13}},
        {396,
         {{30, 470, 1.2}, {10, 170, 5.1}},
         {0.36, 0.43, 0.61},
         {0.4, 0.47, 0.64},
         {0.04, 0.05, 0.11},
         {0.032, 0.04, 0.085}},
    };
    const RGBA mist = dark ? RGBA(0.11, 0.13, 0.24) : RGBA(0.92, 0.9, 0.93);
    const double mistPeak = dark ? 0.32 : 0.42;

    for (const Ridge& ridge : ridges) {
        QPainterPath shape;
        shape.moveTo(1552, 488);
        // The outline runs 8 points past 1560 and 2240 on either side, so its upright edges stay
        // out of the picture's span. The 696 points divide evenly into steps of 3, which puts the
        // last sample exactly on 2248, where the closing edge goes down.
        for (double x = 1552; x <= 2248; x += 3) {
            double y = ridge.base;
            for (const Wave& wave : ridge.waves)
                y += wave.amplitude *
                     std::sin(wave.phase + 2 * std::numbers::pi * x / wave.wavelength);
            shape.lineTo(x, y);
        }
        shape.lineTo(2248, 488);
        shape.closeSubpath();

        c.save();
        c.clip(shape);
        // The gradient starts 40 points above the base, which is the largest swing in the table,
        // so no crest rises above its first colour. A ridge with larger waves would need an
        // earlier start.
        c.linear(gradient({{0, dark ? ridge.darkTop : ridge.lightTop},
                           {1, dark ? ridge.darkBottom : ridge.lightBottom}}),
                 Vec2(0, ridge.base - 40), Vec2(0, 480));
        c.restore();

        // A band of mist over this ridge, partly covered by the next one. It fades in from base -
        // 6, is thickest 0.45 of the way down its 80 points, at base + 30, and is gone at base +
        // 74.
        c.save();
        c.painter().setClipRect(QRectF(1560, ridge.base - 6, 680, 80), Qt::IntersectClip);
        c.linear(gradient({{0, mist.alpha(0)}, {0.45, mist.alpha(mistPeak)}, {1, mist.alpha(0)}}),
                 Vec2(0, ridge.base - 6), Vec2(0, ridge.base + 74));
        c.restore();
    }
}

// Line widths grow with the symbol, so a weight looks the same at any size: medium at 13.5 points
// gives 0.09 * 13.5 = 1.215. Regular leaves the switch and takes the last return, which also gives
// the function a result for a value outside the enum.
double strokeWidth(SymbolWeight weight, double size)
{
    switch (weight) {
    case SymbolWeight::light:
        return 0.06 * size;
    case SymbolWeight::medium:
        return 0.09 * size;
    case SymbolWeight::regular:
        break;
    }
    return 0.075 * size;
}

} // namespace

// The notes window's date in `notesText` shows the same day and time, so the two texts have to be
// changed together.
QString clockText(Lang lang)
{
    return lang == Lang::zh ? QStringLiteral("10月31日 周六 下午9:41")
                            : QStringLiteral("Sat Oct 31  9:41 PM");
}

QFont clockFont(const Canvas& c)
{
    return font(c, clockSize, ToolFonts::Weight::regular, false);
}

// Measured once, on the first call, and kept. The 1 by 1 image is thrown away; it exists only to
// provide a canvas at the desktop's scale, because the font and its metrics are taken from a paint
// device.
double clockSlot()
{
    static const double slot = [] {
        double widest = 0;
        makeImage(1, 1, scale, [&](Canvas& c) {
            for (Lang lang : langs)
                widest =
                    std::max(widest, std::ceil(textSize(c, clockText(lang), clockFont(c)).width()));
        });
        return widest;
    }();
    return slot;
}

const NotesText& notesText(Lang lang)
{
    static const NotesText en{
        QStringLiteral("October 31, 2026 at 9:41 PM"),
        QStringLiteral("Halloween 🎃"),
        {QStringLiteral("Carve the gourdlet"), QStringLiteral("Hang it from the menu bar"),
         QStringLiteral("Candy for the door")},
    };
    static const NotesText zh{
        QStringLiteral("2026年10月31日 下午9:41"),
        QStringLiteral("万圣节 🎃"),
        {QStringLiteral("刻一颗Gourdlet"), QStringLiteral("挂到菜单栏上"),
         QStringLiteral("准备开门的糖果")},
    };
    return lang == Lang::zh ? zh : en;
}

// The sky gradient ends at y = 300 and the glow is centred at y = 330, so the hills painted
// afterwards cover the lower part of both. Grain comes last in order to lie over sky and hills
// alike.
void wallpaper(Canvas& c, bool dark)
{
    c.linear(dark ? gradient({{0, RGBA(0.03, 0.04, 0.09)},
                              {0.5, RGBA(0.055, 0.075, 0.16)},
                              {1, RGBA(0.12, 0.135, 0.245)}})
                  : gradient({{0, RGBA(0.7, 0.79, 0.92)},
                              {0.55, RGBA(0.885, 0.88, 0.92)},
                              {1, RGBA(0.985, 0.87, 0.77)}}),
             Vec2(0, 0), Vec2(0, 300));
    const RGBA glow = dark ? RGBA(0.3, 0.3, 0.55, 0.22) : RGBA(1, 0.84, 0.7, 0.55);
    c.radial(gradient({{0, glow}, {1, glow.alpha(0)}}), Vec2(2010, 330), 420, 1, 0.55);
    if (dark) {
        moon(c);
        stars(c, 77, 140);
    }
    hills(c, dark);
    addGrain(c, region);
}

void notesWindow(Canvas& c, const QRectF& rect, bool dark, Lang lang)
{
    const QPainterPath body = roundedRect(rect, 16);
    const RGBA paper = dark ? RGBA(0.118, 0.118, 0.122) : RGBA::white;
    // The body is filled twice because each fill casts one shadow: a wide soft one that lifts the
    // window off the wallpaper, then a tight one that marks its edge. The second fill hides the
    // part of its own shadow that falls inside the body. Save and restore keep the shadows away
    // from the outline and the text that follow.
    c.save();
    c.shadow(0, 16, 38, RGBA(0, 0, 0, dark ? 0.55 : 0.24), scale);
    c.fill(body, paper);
    c.shadow(0, 1, 3, RGBA(0, 0, 0, dark ? 0.5 : 0.14), scale);
    c.fill(body, paper);
    c.restore();
    // The inset of 0.25 is half the line's width, so the stroke's outer side meets the window's
    // edge instead of widening it.
    c.stroke(roundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), 16),
             dark ? grey(1, 0.12) : grey(0, 0.11), 0.5);

    struct Button {
        RGBA fill;
        RGBA rim;
    };
    const Button buttons[] = {
        {{1, 0.373, 0.341}, {0.88, 0.27, 0.24, 0.6}},
        {{0.996, 0.737, 0.18}, {0.87, 0.63, 0.14, 0.6}},
        {{0.157, 0.784, 0.251}, {0.1, 0.67, 0.16, 0.6}},
    };
    // Centres lie 20, 40 and 60 points from the left edge. The rim's radius of 5.75 plus half its
    // 0.5 line makes 6, so it ends flush with the disc.
    for (int i = 0; i < 3; ++i) {
        const Vec2 centre(rect.left() + 20 + 20 * i, rect.top() + 22);
        c.fill(ellipse(centre, 6, 6), buttons[i].fill);
        c.stroke(ellipse(centre, 5.75, 5.75), buttons[i].rim, 0.5);
    }

    const RGBA primary = grey(dark ? 0.96 : 0.11);
    const RGBA secondary = grey(dark ? 0.62 : 0.55);
    const RGBA accent(0.98, 0.72, 0);

    // Listed from right to left: the first symbol is 22 points from the right edge and each
    // further one stands 30 points more to the left.
    const char* const toolbar[] = {"square.and.pencil", "textformat", "checklist"};
    for (int i = 0; i < 3; ++i)
        symbol(c, toolbar[i], Vec2(rect.right() - 22 - 30 * i, rect.top() + 22), 14,
               SymbolWeight::regular, secondary);

    const NotesText& text = notesText(lang);
    drawText(c, text.date, font(c, 10.5, ToolFonts::Weight::medium, false), secondary,
             QRectF(rect.left(), rect.top() + 46, rect.width(), 20), Qt::AlignHCenter);
    drawText(c, text.title, font(c, 21, ToolFonts::Weight::bold, false), primary,
             QPointF(rect.left() + 20, rect.top() + 64));
    const QFont itemFont = font(c, 13.5, ToolFonts::Weight::regular, false);
    // Rows start 106, 134 and 162 points below the window's top, with the mark's centre 9 points
    // lower than its row. The count of 3 matches the size of `items`.
    for (int j = 0; j < 3; ++j) {
        const double y = rect.top() + 106 + 28 * j;
        const Vec2 mark(rect.left() + 30, y + 9);
        if (j < 2) {
            // The order matters to `symbol`: white draws the tick and the accent fills the disc.
            // With a palette given, the single colour argument has no effect.
            const RGBA palette[] = {RGBA::white, accent};
            symbol(c, "checkmark.circle.fill", mark, 16, SymbolWeight::regular, RGBA::white,
                   palette);
        } else {
            symbol(c, "circle", mark, 16, SymbolWeight::light, secondary);
        }
        drawText(c, text.items[j], itemFont, primary, QPointF(rect.left() + 46, y));
    }
}

// The bar is laid out leftwards from `statusRight`. The clock is set flush right by its own
// measured width, while the symbols are placed from the shared `clockSlot`, so a shorter text
// leaves a gap beside the symbols instead of shifting them.
void menuBar(Canvas& c, bool dark, Lang lang)
{
    const RGBA ink = dark ? grey(1, 0.96) : grey(0, 0.85);
    const QFont face = clockFont(c);
    const QString clock = clockText(lang);
    const QSizeF size = textSize(c, clock, face);
    drawText(c, clock, face, ink, QPointF(statusRight - size.width(), (barH - size.height()) / 2));

    // The left end of the 32 points kept for the "switch.2" symbol, whose centre is therefore at
    // x0 + 16. The other positions are offsets from here, going left.
    const double x0 = statusRight - clockSlot() - 32;
    const double cy = barH / 2;
    symbol(c, "switch.2", Vec2(x0 + 16, cy), 13.5, SymbolWeight::medium, ink);
    symbol(c, "magnifyingglass", Vec2(x0 - 15, cy), 13.5, SymbolWeight::medium, ink);
    symbol(c, "wifi", Vec2(x0 - 45, cy), 14, SymbolWeight::medium, ink);
    battery(c, Vec2(x0 - 80, cy), ink);
    c.draw(MenuBarIcon::image(scale, toQColor(ink)), QRectF(x0 - 124, 3, 18, 18));
}

void battery(Canvas& c, Vec2 center, const RGBA& ink)
{
    const QRectF B(center.x - 13, center.y - 6, 24.5, 12);
    const RGBA faint = ink.alpha(ink.a * 0.45);
    c.stroke(roundedRect(B.adjusted(0.6, 0.6, -0.6, -0.6), 3.6), faint, 1.2);
    c.fill(roundedRect(B.adjusted(2.2, 2.2, -2.2, -2.2), 1.9), ink);
    c.fill(roundedRect(QRectF(B.right() + 1, center.y - 2.2, 1.6, 4.4), 0.8), faint);
}

// Shapes are given in units of `size` around the centre, with y growing downwards; `at` turns them
// into points, so at(0.5, 0) at size 14 is 7 points right of the centre. An empty palette makes
// both colours the plain one, and a palette of one entry uses that entry twice. The line cap and
// join are set for all the branches, inside a save that the end undoes.
void symbol(Canvas& c, std::string_view name, Vec2 center, double size, SymbolWeight weight,
            const RGBA& color, std::span<const RGBA> palette)
{
    const RGBA first = palette.empty() ? color : palette[0];
    const RGBA second = palette.size() > 1 ? palette[1] : first;
    const double s = size;
    const double w = strokeWidth(weight, s);
    const auto at = [&](double x, double y) { return QPointF(center.x + x * s, center.y + y * s); };

    c.save();
    c.setLineCap(Qt::RoundCap);
    c.setLineJoin(Qt::RoundJoin);
    if (name == "square.and.pencil") {
        // The box is drawn anticlockwise from (-0.1, -0.36) round to (0.32, 0.04) and left open,
        // so that its upper right corner is free for the pencil, which crosses there.
        const double l = -0.52, t = -0.36, r = 0.32, b = 0.48, k = 0.17;
        QPainterPath box;
        box.moveTo(at(l + 0.42, t));
        box.lineTo(at(l + k, t));
        box.quadTo(at(l, t), at(l, t + k));
        box.lineTo(at(l, b - k));
        box.quadTo(at(l, b), at(l + k, b));
        box.lineTo(at(r - k, b));
        box.quadTo(at(r, b), at(r, b - k));
        box.lineTo(at(r, t + 0.4));
        c.stroke(box, first, w);
        QPainterPath pencil;
        pencil.moveTo(at(-0.12, 0.2));
        pencil.lineTo(at(0.48, -0.42));
        c.stroke(pencil, first, 1.7 * w);
    } else if (name == "textformat") {
        // The letters are real text, so the weight picks a font weight instead of a line width:
        // light becomes regular, and both other weights become semibold.
        const QFont face = font(c, 0.92 * s,
                                weight == SymbolWeight::light ? ToolFonts::Weight::regular
                                                              : ToolFonts::Weight::semibold,
                                false);
        c.painter().setFont(face);
        c.painter().setPen(toQColor(first));
        c.painter().drawText(QRectF(center.x - s, center.y - s, 2 * s, 2 * s), Qt::AlignCenter,
                             QStringLiteral("Aa"));
    } else if (name == "checklist") {
        for (int i = 0; i < 3; ++i) {
            const double y = -0.33 + 0.33 * i;
            QPainterPath tick;
            tick.moveTo(at(-0.52, y));
            tick.lineTo(at(-0.42, y + 0.09));
            tick.lineTo(at(-0.26, y - 0.1));
            QPainterPath line;
            line.moveTo(at(-0.08, y));
            line.lineTo(at(0.52, y));
            c.stroke(tick, first, w);
            c.stroke(line, first, w);
        }
    } else if (name == "switch.2") {
        // Two switches, one above the other: the upper has a filled knob at the left, the lower an
        // open knob at the right.
        c.stroke(roundedRect(QRectF(at(-0.55, -0.42), at(0.55, -0.06)), 0.18 * s), first, w);
        c.fill(ellipse(Vec2(at(-0.37, -0.24)), 0.1 * s, 0.1 * s), first);
        c.stroke(roundedRect(QRectF(at(-0.55, 0.06), at(0.55, 0.42)), 0.18 * s), first, w);
        c.stroke(ellipse(Vec2(at(0.37, 0.24)), 0.09 * s, 0.09 * s), first, w);
    } else if (name == "magnifyingglass") {
        c.stroke(ellipse(Vec2(at(-0.1, -0.1)), 0.32 * s, 0.32 * s), first, 1.1 * w);
        QPainterPath handle;
        handle.moveTo(at(0.14, 0.14));
        handle.lineTo(at(0.45, 0.45));
        c.stroke(handle, first, 1.5 * w);
    } else if (name == "wifi") {
        const QPointF base = at(0, 0.38);
        // Three arcs around the same point as the dot, each the upper quarter of a circle: Qt
        // counts angles anticlockwise from three o'clock, so 45 plus a sweep of 90 is centred on
        // the top. Without `arcMoveTo` the path would begin with a line from (0, 0).
        for (double r : {0.28, 0.52, 0.76}) {
            const QRectF box(base.x() - r * s, base.y() - r * s, 2 * r * s, 2 * r * s);
            QPainterPath arc;
            arc.arcMoveTo(box, 45);
            arc.arcTo(box, 45, 90);
            c.stroke(arc, first, 1.15 * w);
        }
        c.fill(ellipse(Vec2(base), 0.09 * s, 0.09 * s), first);
    } else if (name == "checkmark.circle.fill") {
        // The disc has to come before the tick, which is drawn on top of it.
        c.fill(ellipse(center, 0.46 * s, 0.46 * s), second);
        QPainterPath mark;
        mark.moveTo(at(-0.2, 0.01));
        mark.lineTo(at(-0.05, 0.16));
        mark.lineTo(at(0.21, -0.15));
        c.stroke(mark, first, 1.25 * w);
    } else if (name == "circle") {
        c.stroke(ellipse(center, 0.44 * s, 0.44 * s), first, w);
    }
    c.restore();
}

// The shift puts the region's top left corner at the image's origin, so the painters below use the
// same coordinates as the lamps and the pointer. `forFrames` converts the result once, here,
// instead of leaving it to each frame that draws it.
QImage desktop(Lang lang, bool dark)
{
    return forFrames(makeImage(region.width(), region.height(), scale, [&](Canvas& c) {
        c.painter().translate(-region.left(), -region.top());
        wallpaper(c, dark);
        notesWindow(c, notes, dark, lang);
        menuBar(c, dark, lang);
    }));
}

} // namespace PromoVideo
