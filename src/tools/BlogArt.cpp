/*
 * Drives the blog-art mode and holds the drawing and geometry helpers that its pictures share.
 * run() fixes the process-wide settings first, then makes the folder, then draws and writes one
 * picture after another. The helpers work in points on a render's layout canvas: screen() and
 * surface() find a spot on the gourd, closeup() renders the area around it, and loupe() shows that
 * render as a magnifier. standard() and render() keep their results in function statics, so the
 * gourd and its renders carry over from picture to picture.
 */
#include "tools/BlogArt.h"

#include "actions/Actions.h"
#include "art/Canvas.h"
#include "art/Gradient.h"
#include "art/Image.h"
#include "art/Paths.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "model/L10n.h"
#include "tools/PromoScene.h"
#include "tools/ToolOutput.h"

#include <QImageReader>

#include <cmath>
#include <cstdio>

namespace BlogArt {

namespace {

constexpr const char* mode = "blog-art";

} // namespace

int run(const QString& dir)
{
    // The soundtrack's scene switches lamps: no action may reach the desktop.
    Actions::setDryRun(true);
    // Titles taken from the settings options (the variety labels) read in English.
    L10n::setOverride(AppLanguage::en);
    if (!ToolOutput::makeFolder(dir))
        return 1;

    bool written = true;
    // A failed write only clears `written`: the pictures after it are still drawn and written, and
    // the exit status turns to 1 at the end. The progress line comes only after a successful
    // write.
    const auto write = [&](const QImage& image, const QString& name) {
        if (ToolOutput::writePNG(image, dir + "/" + name + ".png"))
            ToolOutput::progress(mode, name);
        else
            written = false;
    };
    write(cover(), QStringLiteral("cover"));
    write(growth(), QStringLiteral("growth"));
    write(stencil(), QStringLiteral("stencil"));
    write(cutCloseup(), QStringLiteral("cut-closeup"));
    write(lightLayers(), QStringLiteral("light-layers"));
    write(stemCloseup(), QStringLiteral("stem-closeup"));
    write(twist(), QStringLiteral("twist"));
    write(variety(), QStringLiteral("variety"));
    write(cord(), QStringLiteral("cord"));
    write(fixtures(), QStringLiteral("fixtures"));
    {
        // The teaser's soundtrack, heard from its own scripted scene, with the end card's bells.
        const PromoVideo::Soundtrack track = PromoVideo::scoredSoundtrack();
        // spectrogram() takes seconds, so the end card's beats are converted with the beat times
        // of this very track.
        std::vector<double> bells;
        for (const double beat : PromoMusic::endCard)
            bells.push_back(track.beats.t(beat));
        write(spectrogram(track.samples, track.clicks, bells), QStringLiteral("spectrogram"));
    }

    // A poster that can't be used leaves `written` alone: poster() has already reported it, and
    // the exit status still speaks only for the writes.
    if (qEnvironmentVariableIsSet("GH_BLOG_POSTER")) {
        const QImage image = poster(qEnvironmentVariable("GH_BLOG_POSTER"));
        if (!image.isNull())
            write(colour(image), QStringLiteral("colour"));
    }
    return written ? 0 : 1;
}

QImage poster(const QString& path)
{
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        ToolOutput::fail(mode, path,
                         QStringLiteral("not an image we can read: ") + reader.errorString());
        return image;
    }
    // A poster that covers just part of the crop is accepted. Only an empty overlap is refused: a
    // picture 270 pixels wide ends at column 269 and fails, while one of 271 passes with a single
    // column.
    const QRect crop = posterCrop(image.size());
    if (crop.isEmpty()) {
        ToolOutput::fail(mode, path,
                         QStringLiteral("the picture is only %1 x %2 pixels and does not reach "
                                        "the part \"colour\" shows, from pixel 270 across")
                             .arg(image.width())
                             .arg(image.height()));
        return {};
    }
    return image;
}

const Gourd& standard()
{
    static const Gourd g = [] {
        GourdletModel model(11, CarveStyle::classic, GourdletSkin::orange);
        // Has to be built before the model is moved into the Gourd, since it reads the model's
        // face.
        CarveMask mask(model.face);
        return Gourd{std::move(model), std::move(mask)};
    }();
    return g;
}

CarveMask uncut()
{
    // Both planes need the full N x N values even though they are all zero, as a render reads the
    // mask like any other.
    CarveMask mask;
    mask.cut.assign(size_t(CarveMask::N) * CarveMask::N, 0.0f);
    mask.glow.assign(size_t(CarveMask::N) * CarveMask::N, 0.0f);
    return mask;
}

const GourdletRenders::Render& render(float yaw, double size, std::int64_t seed, CarveStyle carve,
                                      GourdletSkin skin, GlowTheme theme)
{
    // One instance for the whole run, so repeated requests reach the same store. The pixel scale
    // is fixed to `sc`, which the layout rectangles of the pictures count on.
    static GourdletRenders renders;
    return renders.render({seed, carve, skin, theme, yaw, size, sc});
}

void text(Canvas& ctx, const QString& s, const QRectF& rect, double size, ToolFonts::Weight weight,
          const RGBA& color, Qt::Alignment align)
{
    // The font is made for the device being painted on, so its size follows that image rather than
    // the screen.
    QPainter& p = ctx.painter();
    ToolFonts::drawText(p, s, ToolFonts::font(size, weight, *p.device()), color, rect, align);
}

void halo(Canvas& ctx, const GourdletLayout& layout, Vec2 origin, GlowTheme theme, double glow)
{
    // The alphas scale with `glow`, so at 0.8 the centre has 0.272 instead of 0.34. The last stop
    // is fully transparent, which keeps the circle from showing an edge.
    const RGBA h = theme.halo();
    ctx.radial(gradient({{0, h.alpha(0.34 * glow)},
                         {0.35, h.alpha(0.13 * glow)},
                         {0.7, h.alpha(0.035 * glow)},
                         {1, h.alpha(0)}}),
               origin + layout.center, 1.1 * layout.w);
}

// The order matters for a lit lamp: the halo lies behind the body, and the hot layer goes over it
// at 70%. Opacity is left at 1 afterwards, not at what the caller had set.
void lamp(Canvas& ctx, const GourdletFrame& frame, const GourdletLayout& layout, Vec2 origin,
          bool lit, GlowTheme theme, double glow)
{
    const QRectF rect(origin.x, origin.y, layout.w, layout.h);
    if (!lit) {
        ctx.draw(frame.unlit, rect);
        return;
    }
    halo(ctx, layout, origin, theme, glow);
    ctx.draw(frame.lit, rect);
    ctx.painter().setOpacity(0.7);
    ctx.draw(frame.hot, rect);
    ctx.painter().setOpacity(1);
}

Vec2 screen(const GourdletModel& model, const Float3& p, float yaw, double size)
{
    // Turns the point about the vertical axis by `yaw`, then tilts it by the renderer's fixed
    // pitch. Model units become points at size / 2 each, so a size of 196 gives 98 points per
    // unit; y is subtracted from the top because the model's y goes up and the canvas's goes down.
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    const float x = c * p.x + s * p.z;
    const float z = c * p.z - s * p.x;
    const float y = std::cos(GourdletRenderer::pitch) * p.y - std::sin(GourdletRenderer::pitch) * z;
    const double k = size / 2;
    return {double(x - GourdletRenderer::xMin) * k, double(GourdletRenderer::yMax(model) - y) * k};
}

Float3 surface(const GourdletModel& model, float u, float w)
{
    // Walks outwards from radius 0.2 at a fixed height and returns the first point where body() is
    // no longer negative, that is, no longer inside. An azimuth of 0 looks along +z, and a
    // positive w lies below the middle. If the skin isn't met, the walk ends at a radius of about
    // 1.3, so the loop can't run on.
    const float su = std::sin(u);
    const float cu = std::cos(u);
    const float y = -w * model.b;
    // Stepping by a count keeps the 1301 radii exact instead of summing 0.001 a thousand times.
    for (int i = 0;; ++i) {
        const float r = 0.2f + 0.001f * float(i);
        const Float3 p(su * r, y, cu * r);
        if (!(model.body(p) < 0) || !(r < 1.3f))
            return p;
    }
}

GourdletFrame closeup(const Gourd& g, float yaw, double size, Vec2 around, double w, double h)
{
    // `around` is in points of the canvas at this same yaw and size, so it should come from
    // screen() called with both unchanged.
    return GourdletRenderer::render(g.model, g.mask, yaw, size, sc, GlowTheme::candle,
                                    QRectF(around.x - w / 2, around.y - h / 2, w, h));
}

void loupe(Canvas& ctx, const QImage& image, const QImage* glow, Vec2 at, double R, Vec2 from,
           double mag)
{
    // The ring on the lamp has the size of the area magnified: a loupe of radius 128 at 4.2 times
    // gives about 30.5 points.
    const double r = R / mag;
    ctx.stroke(ellipse(from, r, r), RGBA::white.alpha(0.55), 0.7);

    const double d = (at - from).len();
    // Draws the two outer tangents of the ring and the disc. Each touches both circles in the same
    // direction, whose angle to the line of centres has the cosine (R - r) / d. Once the ring lies
    // wholly inside the disc there are no such tangents and acos would get an argument above 1,
    // hence the test.
    if (d > R - r) {
        const double phi = std::atan2(at.y - from.y, at.x - from.x);
        const double a = std::acos((R - r) / d);
        for (const double angle : {phi - a, phi + a}) {
            const Vec2 e(std::cos(angle), std::sin(angle));
            ctx.stroke(line(from - r * e, at - R * e), RGBA::white.alpha(0.26), 0.6);
        }
    }

    const QPainterPath disc = ellipse(at, R, R);
    ctx.save();
    // The shadow falls outside the disc, so it has to be painted before the clip below, and in a
    // save of its own so that it doesn't stick to later drawing.
    ctx.shadow(0, 6, 18, RGBA::black.alpha(0.55), sc);
    ctx.fill(disc, RGBA(0.05, 0.035, 0.07, 1));
    ctx.restore();

    ctx.save();
    ctx.clip(disc);
    ctx.radial(gradient({{0, RGBA(0.09, 0.065, 0.12, 1)}, {1, RGBA(0.035, 0.025, 0.05, 1)}}), at,
               R);
    // The square encloses the disc, so its corners are clipped away. The close-ups passed in are
    // 256 points wide for a radius of 128 and so appear at their own size.
    const QRectF square(at.x - R, at.y - R, 2 * R, 2 * R);
    ctx.draw(image, square);
    if (glow) {
        ctx.painter().setOpacity(0.7);
        ctx.draw(*glow, square);
    }
    ctx.restore();
    // Stroked after the clip is lifted, which would otherwise cut off the outer half of the line.
    ctx.stroke(disc, RGBA::white.alpha(0.32), 0.8);
}

QString degrees(double deg)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.0f", deg);
    QString s = QString::fromLatin1(buf);
    // Small angles print as a signed zero, -0.4 as "-0". This test has to come before the hyphen
    // is replaced, because it compares with the plain one.
    if (s == QLatin1String("+0") || s == QLatin1String("-0"))
        s = QStringLiteral("0");
    s.replace(QLatin1Char('-'), QChar(0x2212));
    return s + QChar(0x00B0);
}

} // namespace BlogArt
