// The illustrations of the blog article about the lamps (`--blog-art DIR`): eleven pictures,
// 680 points wide at pixel scale 2, from the cover to a spectrogram of the teaser soundtrack,
// and a twelfth comparing a colour-graded crop of a poster with the plain crop.
#pragma once

#include "art/Vec2.h"
#include "art/gourdlet/CarveMask.h"
#include "art/gourdlet/Float3.h"
#include "art/gourdlet/GourdletFrame.h"
#include "art/gourdlet/GourdletLayout.h"
#include "art/gourdlet/GourdletModel.h"
#include "model/CarveStyle.h"
#include "model/GlowTheme.h"
#include "model/GourdletSkin.h"
#include "model/RGBA.h"
#include "tools/GourdletRenders.h"
#include "tools/ToolFonts.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <span>

class Canvas;

namespace BlogArt {

// Canvas width in points of every picture, and the pixel scale of pictures and renders.
inline constexpr double W = 680;
inline constexpr double sc = 2;
// The caption colour.
inline constexpr RGBA ink{0.88, 0.85, 0.93, 0.62};

// The mode: writes the pictures into the folder, each followed by its progress line, and the
// "colour" picture when GH_BLOG_POSTER names an image. Returns the exit status: 1 when a
// picture could not be written. Needs a QGuiApplication.
int run(const QString& dir);

// The pictures, in writing order.
QImage cover();
QImage growth();
QImage stencil();
QImage cutCloseup();
QImage lightLayers();
QImage stemCloseup();
QImage twist();
QImage variety();
// A still of the cord simulation `after` seconds after a sideways push.
QImage cord(double after = 0.3);
QImage fixtures();
// Interleaved 16-bit stereo at the sound module's rate; click times and the end card's note
// times in seconds, in time order.
QImage spectrogram(std::span<const std::int16_t> samples, std::span<const double> clicks,
                   std::span<const double> endCard);
// The graded crop of the poster beside the plain crop; a null image when the poster does not
// reach the crop rectangle (`posterCrop` is empty).
QImage colour(const QImage& poster, double gamma = 1.6);

// The part of a poster of this size that "colour" shows, in pixels.
QRect posterCrop(QSize poster);
// The poster image in the file, or a null image after one line on stderr naming the file and
// saying why it can't be used (unreadable, or not reaching the crop).
QImage poster(const QString& path);

// A Gourdlet with its carve mask.
struct Gourd {
    GourdletModel model;
    CarveMask mask;
};

// The default gourd of the pictures (seed 11, classic carve, orange skin), grown once per run.
const Gourd& standard();
// A carve mask with nothing cut, so a render shows the whole skin.
CarveMask uncut();
// The gourd grown from the seed at a turn and size, at pixel scale `sc`: pictures that show the
// same one share its march. Main thread only.
const GourdletRenders::Render& render(float yaw, double size, std::int64_t seed = 11,
                                      CarveStyle carve = CarveStyle::classic,
                                      GourdletSkin skin = GourdletSkin::orange,
                                      GlowTheme theme = GlowTheme::candle);

// A string in the system font, top-aligned in the rectangle and wrapped at its width.
void text(Canvas& ctx, const QString& s, const QRectF& rect, double size,
          ToolFonts::Weight weight = ToolFonts::Weight::regular, const RGBA& color = ink,
          Qt::Alignment align = Qt::AlignHCenter);
// The standard halo of strength `glow` around a lamp whose layout canvas sits at `origin`.
void halo(Canvas& ctx, const GourdletLayout& layout, Vec2 origin, GlowTheme theme, double glow);
// A rendered lamp upright at `origin`: unlit, or lit with its halo and glow.
void lamp(Canvas& ctx, const GourdletFrame& frame, const GourdletLayout& layout, Vec2 origin,
          bool lit, GlowTheme theme = GlowTheme::candle, double glow = 1);
// Where a model-space point lands on the layout canvas of a render at `yaw` and `size`.
Vec2 screen(const GourdletModel& model, const Float3& p, float yaw, double size);
// The point of the skin at azimuth u and face height w (w = -y / b).
Float3 surface(const GourdletModel& model, float u, float w);
// The carved gourd at `yaw` and `size`, only the w x h point rectangle centred on `around`.
GourdletFrame closeup(const Gourd& g, float yaw, double size, Vec2 around, double w, double h);
// A magnifier of the radius at `at` showing the close-up of the point `from`, `mag` times
// larger, with the glow image over it when there is one.
void loupe(Canvas& ctx, const QImage& image, const QImage* glow, Vec2 at, double radius, Vec2 from,
           double mag);

// An angle label: whole degrees with a sign and a true minus ("−30°", "0°", "+11°").
QString degrees(double deg);

} // namespace BlogArt
