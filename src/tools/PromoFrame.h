// Every picture of the teaser video: the desktop cross-fading between light and dark under the
// lamps, smoke puffs, the arrow pointer, two-line captions, and at the end a zoom onto the
// Gourdlet while the desktop gives way to a night sky with the end card. Drawing is in y-down
// points of the video picture; the frame's canvas carries the pixel scale.
#pragma once

#include "art/Canvas.h"
#include "model/RGBA.h"
#include "tools/PromoMusic.h"
#include "tools/PromoVideo.h"
#include "tools/ToolFonts.h"

#include <QFont>
#include <QString>

#include <array>
#include <span>

class Layer;

namespace PromoVideo {

// What a frame shows of the scene at one moment.
struct Shot {
    double dark = 0; // the desktop's darkness, 0 light ... 1 dark
    Vec2 pointer;    // the pointer's tip, screen points
    std::span<const Puff> puffs;
    // The lamps' layer trees in lamp-window coordinates (the screen shifted by the region's
    // left edge and 12 points down), drawn as they are at `now`; a missing lamp is not drawn.
    Layer* gourdlet = nullptr;
    Layer* bulb = nullptr;
    double now = 0;
};

struct Caption {
    double t0;
    double t1;
    std::array<QString, 2> en;
    std::array<QString, 2> zh;
    const std::array<QString, 2>& lines(Lang lang) const { return lang == Lang::zh ? zh : en; }
};
const std::array<Caption, 3>& captions();

struct EndCardText {
    QString title;
    QString line;
    QString link;
};
const EndCardText& endCard(Lang lang);

// The product's web address, shown on the end card.
inline constexpr const char* webAddress = "glowhook.app";

// One whole frame of `format.size` at video time t. The end card's rows come in on the
// soundtrack's bells, so the beats the soundtrack was scored on are needed.
void draw(Canvas& c, const Shot& shot, Lang lang, const Format& format, const Art& art,
          const PromoMusic::Beats& beats, double t);

// The end card's sky: the format's size at `scale`, with stars and grain.
QImage night(const Format& format);

void drawCaptions(Canvas& c, Lang lang, const Format& format, double t, double dark);
void drawEndCard(Canvas& c, Lang lang, const Format& format, const PromoMusic::Beats& beats,
                 double t);
// Our own arrow pointer with its tip at p.
void drawCursor(Canvas& c, Vec2 p, double alpha);

// The display face (headings, captions) or, with display false, the system face, in the
// canvas's points.
QFont font(const Canvas& c, double size, ToolFonts::Weight weight, bool display = true);

// Text laid out from the top of `box`, left-aligned or centred in it.
void drawText(Canvas& c, const QString& text, const QFont& font, const RGBA& color,
              const QRectF& box, Qt::Alignment alignment = Qt::AlignLeft);
// One line of text with its line box's top-left corner at p.
void drawText(Canvas& c, const QString& text, const QFont& font, const RGBA& color, QPointF p);
QSizeF textSize(const Canvas& c, const QString& text, const QFont& font);

double smootherstep(double e0, double e1, double x);

// The film grain: a 128-pixel noise tile laid one tile pixel per picture pixel over the
// rectangle, starting at its top-left corner.
void addGrain(Canvas& c, const QRectF& rect);

// Turns a picture into the premultiplied BGRA layout the video frames use.
QImage forFrames(const QImage& image);

} // namespace PromoVideo
