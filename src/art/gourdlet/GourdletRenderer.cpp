/*
 * Renders a gourd into three premultiplied images (unlit, lit and glow alone) and paints the
 * twine, halo and smoke pictures that accompany it. The public render() forwards to
 * GourdletTrace::render(), which makes its inputs finite, sets up the scene and splits the picture
 * into pieces of rows. Each piece marches, bisects, prepares and shades its rays in that order,
 * then tone-maps and averages nine samples per pixel. Pieces write separate pixels and add their
 * counters under a lock. Layout, frame size and render derive the canvas from the same view
 * limits, so their results line up.
 */
#include "art/gourdlet/GourdletRenderer.h"

#include "art/Canvas.h"
#include "art/Image.h"
#include "art/Math.h"
#include "art/Paths.h"
#include "art/gourdlet/FloatMath.h"
#include "art/gourdlet/GourdletTrace.h"
#include "dispatch/Dispatch.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Limits that keep a stray size or scale from turning into a huge or empty bitmap. They are
// wide enough for every caller (the artwork tools render up to 700-point gourds).
constexpr double kMinSize = 1;
constexpr double kMaxSize = 2048;
constexpr double kMinScale = 0.05;
constexpr double kMaxScale = 16;
// Needed on top of the limits above: size 2048 at scale 16 would ask for 2.44 * 1024 * 16, about
// 39,977 pixels of width.
constexpr double kMaxPixels = 8192; // per side

// std::clamp passes NaN through, so non-finite sizes are caught first and become 104. Finite ones
// are held to 1...2048.
double safeSize(double size)
{
    return std::isfinite(size) ? std::clamp(size, kMinSize, kMaxSize) : 104.0;
}

double safeScale(double scale)
{
    return std::isfinite(scale) ? std::clamp(scale, kMinScale, kMaxScale) : 1.0;
}

int pixels(double points, double scale)
{
    return int(std::clamp(std::ceil(scale * points), 1.0, kMaxPixels));
}

// The cast truncates, so only 1.0 and above reach 255; 0.999 gives 254.
uchar toByte(float v)
{
    return uchar(int(clamp(v * 255.0f, 0.0f, 255.0f)));
}

constexpr float kInvGamma = 0.45454544f;

// The sum is already weighted by coverage, so dividing by 9 and by alpha recovers the straight
// colour: three full hits of 0.5 sum to 1.5 with alpha 1/3, and 1.5 / 9 / (1/3) is 0.5 again.
// Gamma has to act on that straight colour; the multiplication by alpha afterwards is what the
// premultiplied image format expects. Alpha 0 is handled apart because it would divide by zero.
void writeColour(uchar* px, const Float3& sum, float alpha)
{
    if (alpha > 0.0f) {
        const Float3 c(clamp(sum.x / 9.0f / alpha, 0.0f, 1.0f),
                       clamp(sum.y / 9.0f / alpha, 0.0f, 1.0f),
                       clamp(sum.z / 9.0f / alpha, 0.0f, 1.0f));
        px[0] = toByte(alpha * FloatMath::pow(c.x, kInvGamma));
        px[1] = toByte(alpha * FloatMath::pow(c.y, kInvGamma));
        px[2] = toByte(alpha * FloatMath::pow(c.z, kInvGamma));
    } else {
        px[0] = px[1] = px[2] = 0;
    }
    px[3] = uchar(int(alpha * 255.0f));
}

// The glow image takes its alpha from its own brightness, 1.2 times the strongest channel, instead
// of from the gourd's coverage. Dark parts of the gourd thus stay transparent in it.
void writeHot(uchar* px, const Float3& sum)
{
    const Float3 h = sum / 9.0f;
    const float m = std::max(std::max(h.x, h.y), h.z);
    const float alpha = clamp(1.2f * m, 0.0f, 1.0f);
    // The negated comparison is also true for NaN, which a plain alpha <= 0 would let through to
    // the divisions below.
    if (!(alpha > 0.0f)) {
        px[0] = px[1] = px[2] = px[3] = 0;
        return;
    }
    // For m = 0.5, alpha is 0.6 and the ratio 1.2 is held to 1, leaving the strongest straight
    // channel at 0.5 / 0.6, about 0.83. The floor under the divisor takes effect only for tiny
    // values: below m of about 0.00008 the gain drops under 1 and fades the colour out.
    const float gain = std::min(alpha / std::max(m, 0.0001f), 1.0f);
    const Float3 c(clamp(h.x * gain / alpha, 0.0f, 1.0f), clamp(h.y * gain / alpha, 0.0f, 1.0f),
                   clamp(h.z * gain / alpha, 0.0f, 1.0f));
    px[0] = toByte(alpha * FloatMath::pow(c.x, kInvGamma));
    px[1] = toByte(alpha * FloatMath::pow(c.y, kInvGamma));
    px[2] = toByte(alpha * FloatMath::pow(c.z, kInvGamma));
    px[3] = uchar(int(alpha * 255.0f));
}

// The layout canvas in points, for a size already made safe.
QRectF canvasOf(const GourdletModel& model, double size)
{
    const double k = size / 2;
    return QRectF(0, 0, double(2.44f) * k, k * double(GourdletRenderer::yMax(model) + 0.95f));
}

} // namespace

namespace GourdletRenderer {

// Must agree with the size an uncropped render() produces, hence the same limits and rounding.
// GourdletSprites rejects cached files whose size differs from this one.
QSize frameSize(const GourdletModel& model, double size, double scale)
{
    const QRectF canvas = canvasOf(model, safeSize(size));
    scale = safeScale(scale);
    return QSize(pixels(canvas.width(), scale), pixels(canvas.height(), scale));
}

// Uses the size exactly as given, so callers limit it first, as twine() does with safeSize() and
// GourdletSprites with clampedSize().
GourdletLayout layout(const GourdletModel& model, double size)
{
    const double k = size / 2;
    const float top = yMax(model);
    GourdletLayout out;
    // The literals 2.44, 1.22 and 0.95 repeat the view's width, xMax and -yMin from the header.
    // They also occur in canvasOf() and in the ray setup, and all of these have to change
    // together.
    out.w = double(2.44f) * k;
    out.h = k * double(top + 0.95f);
    out.center = Vec2(double(1.22f) * k, k * double(top));
    // The factor equals the cosine of the camera's 0.15 pitch and foreshortens the stem's height
    // as the tilted view does. A different pitch needs a different factor, or the cord no longer
    // meets the stem's top.
    out.pivot = Vec2(double(1.22f) * k, k * double(top - 0.9887711f * model.y1()));
    return out;
}

GourdletFrame render(const GourdletModel& model, const CarveMask& mask, float yaw, double size,
                     double scale, GlowTheme theme, std::optional<QRectF> crop)
{
    return GourdletTrace::render(model, mask, yaw, size, scale, theme, crop, {});
}

} // namespace GourdletRenderer

GourdletFrame GourdletTrace::render(const GourdletModel& model, const CarveMask& mask, float yaw,
                                    double size, double scale, GlowTheme theme,
                                    std::optional<QRectF> crop, const RenderOptions& options)
{
    size = safeSize(size);
    scale = safeScale(scale);
    const double k = size / 2;
    const float top = GourdletRenderer::yMax(model);
    const QRectF canvas = canvasOf(model, size);
    QRectF R = canvas;
    // A crop with any non-finite number is ignored and the whole canvas rendered. Only the crop's
    // width and height are limited to the canvas; its origin is used as given.
    if (crop && std::isfinite(crop->x()) && std::isfinite(crop->y()) &&
        std::isfinite(crop->width()) && std::isfinite(crop->height())) {
        R = QRectF(crop->x(), crop->y(), std::min(crop->width(), canvas.width()),
                   std::min(crop->height(), canvas.height()));
    }
    const int W = pixels(R.width(), scale);
    const int H = pixels(R.height(), scale);

    // QImage leaves new pixels uninitialised, so the loop below has to write every pixel of all
    // three images, empty ones included.
    GourdletFrame frame{QImage(W, H, QImage::Format_RGBA8888_Premultiplied),
                        QImage(W, H, QImage::Format_RGBA8888_Premultiplied),
                        QImage(W, H, QImage::Format_RGBA8888_Premultiplied)};
    // A null image means the allocation failed; returning an empty frame here keeps the bits()
    // pointers below from being used.
    if (frame.unlit.isNull() || frame.lit.isNull() || frame.hot.isNull())
        return {};
    for (QImage* image : {&frame.unlit, &frame.lit, &frame.hot})
        image->setColorSpace(sRGB());

    // Declared out here so that bounds built on the spot outlive the scene that refers to them. A
    // caller rendering many yaws of one model passes its own and saves rebuilding them for each
    // frame.
    std::optional<Bounds> ownBounds;
    const Bounds& bounds = options.bounds ? *options.bounds : ownBounds.emplace(model);
    Scene scene(model, mask, bounds, yaw, theme);
    scene.plain = options.plain;

    const float ox = float(R.x() * scale);
    const float oy = float(R.y() * scale);
    const float ks = float(k * scale);
    // bits() may detach the image's data, so it is called once per image before the parallel work
    // starts. One stride serves all three because they share width and format.
    uchar* unlitBits = frame.unlit.bits();
    uchar* litBits = frame.lit.bits();
    uchar* hotBits = frame.hot.bits();
    const qsizetype stride = frame.unlit.bytesPerLine();
    std::mutex totalsLock;

    // Rows are handed out in pieces so that the last ones of a frame keep every core busy.
    const int pieces = std::clamp(W / 32, 1, 8);
    parallelRows(
        H * pieces,
        [&](int task) {
            // With W = 254 there are 7 pieces per row, so task 15 is row 2, piece 1, and covers
            // pixels 36 up to but not including 72. Each piece ends where the next begins, which
            // leaves no gap and no pixel written twice.
            const int row = task / pieces;
            const int piece = task % pieces;
            const int pxBegin = W * piece / pieces;
            const int pxEnd = W * (piece + 1) / pieces;
            Scratch scratch;
            Counters& counters = scratch.counters;
            // A few pixels at a time: march their rays, bisect the hits sixteen side by side,
            // shade them, then sum each pixel's nine samples in their fixed order.
            constexpr int chunk = batchRays / 9;
            // These arrays share one index, (px - px0) * 9 + j * 3 + i, which keeps a ray's
            // position, hit flag and sample matched. Only hits is packed tight and has its own
            // count.
            RayHit rays[chunk * 9];
            bool hit[chunk * 9];
            RayHit* hits[chunk * 9];
            GourdletRenderer::Sample samples[chunk * 9];
            for (int px0 = pxBegin; px0 < pxEnd; px0 += chunk) {
                const int px1 = std::min(px0 + chunk, pxEnd);
                const int rayCount = (px1 - px0) * 9;
                float X[chunk * 9], Y[chunk * 9];
                for (int px = px0; px < px1; ++px) {
                    for (int j = 0; j < 3; ++j) {
                        const float y = top - (oy + float(row) + (float(j) + 0.5f) / 3.0f) / ks;
                        for (int i = 0; i < 3; ++i) {
                            const int r = (px - px0) * 9 + j * 3 + i;
                            // The rays pass through the centres of a 3 x 3 grid, at 1/6, 1/2 and
                            // 5/6 of the pixel. Dividing by ks turns pixels into model units: for
                            // size 104 at scale 2, ks is 104 and the middle ray of pixel 126 lands
                            // at 126.5 / 104 - 1.22, about -0.004.
                            X[r] = (ox + float(px) + (float(i) + 0.5f) / 3.0f) / ks - 1.22f;
                            Y[r] = y;
                        }
                    }
                }
                if (options.plain) {
                    for (int r = 0; r < rayCount; ++r)
                        hit[r] = march(scene, X[r], Y[r], rays[r], counters);
                } else {
                    marchMany(scene, X, Y, rayCount, rays, hit, counters);
                }
                // hits points into rays, so what bisect() and prepare() do through it is what
                // shade() later reads from rays[r]. Both have to run before the shading loop.
                int hitCount = 0;
                for (int r = 0; r < rayCount; ++r)
                    if (hit[r])
                        hits[hitCount++] = &rays[r];
                // The last group may be smaller: 40 hits go in as 16, 16 and 8.
                for (int k = 0; k < hitCount; k += 16)
                    bisect(scene, hits + k, std::min(16, hitCount - k), counters);
                prepare(scene, hits, hitCount);
                for (int r = 0; r < rayCount; ++r)
                    samples[r] =
                        hit[r] ? shade(scene, rays[r], scratch) : GourdletRenderer::Sample{};
                for (int px = px0; px < px1; ++px) {
                    Float3 U, L, Hs;
                    float As = 0;
                    for (int k = 0; k < 9; ++k) {
                        const GourdletRenderer::Sample& s = samples[(px - px0) * 9 + k];
                        if (s.alpha > 0.0f) {
                            // Tone mapping comes before averaging and limits each sample to 0...1,
                            // so a single very bright ray cannot take over the pixel. The glow is
                            // summed without its coverage because writeHot() works out an alpha of
                            // its own.
                            U += GourdletRenderer::aces(0.95f * s.unlit) * s.alpha;
                            L += GourdletRenderer::aces(1.05f * s.lit) * s.alpha;
                            Hs += GourdletRenderer::aces(s.hot);
                            As += s.alpha;
                        }
                    }
                    const float alpha = clamp(As / 9.0f, 0.0f, 1.0f);
                    const qsizetype at = row * stride + 4 * px;
                    writeColour(unlitBits + at, U, alpha);
                    writeColour(litBits + at, L, alpha);
                    writeHot(hotBits + at, Hs);
                }
            }
            // Each piece counts in its own scratch and adds the totals once at its end, so the
            // lock is never taken inside the ray loops.
            if (options.counters) {
                std::lock_guard lock(totalsLock);
                options.counters->rays += counters.rays;
                options.counters->steps += counters.steps;
                options.counters->evaluations += counters.evaluations;
            }
        },
        options.rows);
    return frame;
}

namespace GourdletRenderer {

// Drawn over the full layout canvas, so it can be laid on a render without an offset. Lowering the
// scale, instead of cutting the bitmap, keeps the whole canvas in the picture: at size 2048 it is
// about 2499 points wide, which holds the scale to about 3.28.
QImage twine(const GourdletModel& model, double size, CordStyle cord, double scale)
{
    size = safeSize(size);
    scale = safeScale(scale);
    const GourdletLayout lay = layout(model, size);
    // The same pixel limit as a render of this canvas.
    scale = std::min(scale, kMaxPixels / std::max(lay.w, lay.h));
    const double k = size / 2;
    const double px = lay.pivot.x;
    const double py = lay.pivot.y;
    // Half the width of the wraps, following the stem's radius: size 104 with stemR 0.1 gives 0.8
    // * 52 * 0.1 + 0.5 = 4.66 points.
    const double R = 0.8 * k * model.stemR + 0.5;
    const double W = 0.62 * cord.width();
    const RGBA base = cord.base();
    const RGBA braid = cord.braid();
    return makeImage(lay.w, lay.h, scale, [&](Canvas& c) {
        c.setLineCap(Qt::RoundCap);
        // The wraps lie 0.95 of their thickness apart, so each slightly overlaps the one above.
        // The control point below both ends makes them sag, as if passing round the front of the
        // stem.
        for (int i = 0; i < 3; ++i) {
            const double y = py + 2.2 + 0.95 * W * i;
            QPainterPath wrap;
            wrap.moveTo(px - R, y - 0.7);
            wrap.quadTo(px, y + 0.42 * R, px + R, y - 0.3);
            // Each save and restore pair confines its settings: the shadow stays off the braid,
            // and the dashes stay off the next wrap.
            c.save();
            c.shadow(0, 0.5, 0.7, RGBA::black.alpha(0.55), scale);
            c.stroke(wrap, base, W);
            c.restore();
            c.save();
            const double dashes[] = {0.9, 0.9};
            c.setDash(dashes, i);
            c.stroke(wrap, braid, W / 2);
            c.restore();
        }
        // The knot sits right of the stem's middle. It and the loose end are drawn under one
        // shadow setting, while the highlight comes after the restore and casts none.
        const Vec2 K(px + 0.55 * R, py + 2.6);
        c.save();
        c.shadow(0, 0.5, 0.8, RGBA::black.alpha(0.5), scale);
        c.fill(ellipse(K, 0.95 * W, 0.8 * W), base);
        QPainterPath end;
        end.moveTo(K.point());
        end.quadTo((K + Vec2(3.4, 1.5)).point(), (K + Vec2(3.2, 5.5)).point());
        c.stroke(end, base, 0.85 * W);
        c.restore();
        c.fill(ellipse(K - Vec2(0.3, 0.3), 0.35 * W, 0.25 * W), RGBA::white.alpha(0.25));
    });
}

Gradient haloGradient(GlowTheme theme)
{
    // One colour throughout, with only alpha falling, quickly near the centre and then slowly. It
    // reaches 0 at the rim so that the circle shows no edge.
    const RGBA H = theme.halo();
    return gradient({{0.0, H.alpha(0.48)},
                     {0.1, H.alpha(0.38)},
                     {0.25, H.alpha(0.2)},
                     {0.45, H.alpha(0.07)},
                     {0.7, H.alpha(0.018)},
                     {1.0, H.alpha(0)}});
}

QImage halo(double size, GlowTheme theme)
{
    // The cap of 1024 holds the picture to about 4301 pixels a side; size 2048 would need 8602,
    // beyond kMaxPixels.
    const double s = 4.2 * std::min(safeSize(size), 1024.0);
    const Gradient g = haloGradient(theme);
    return makeImage(s, s, 1, [&](Canvas& c) { c.radial(g, Vec2(s / 2, s / 2), s / 2); });
}

QImage smokePuff()
{
    const Gradient g = gradient({{0.0, RGBA(0.8, 0.8, 0.8, 0.5)},
                                 {0.5, RGBA(0.75, 0.75, 0.75, 0.18)},
                                 {1.0, RGBA(0.7, 0.7, 0.7, 0)}});
    return makeImage(24, 24, 1, [&](Canvas& c) { c.radial(g, Vec2(12, 12), 12); });
}

} // namespace GourdletRenderer
