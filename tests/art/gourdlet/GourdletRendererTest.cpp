/*
 * Checks the rendered gourd from its placement on the canvas down to single pixels and noise
 * values. A gourd, its mask and one full frame at size 104 and scale 2 are built on first use and
 * shared, so tests that need other values work on copies or render anew. Crops must repeat the
 * bytes of the full frame, and the fast march must repeat those of the plain march, which serves
 * as the reference. The shading tests hold the memoised and 16-lane noise to the plain scalar
 * noise in the same exact way.
 */
#include "art/gourdlet/GourdletRenderer.h"
#include "art/gourdlet/GourdletTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

const GourdletModel& defaultGourd()
{
    static const GourdletModel m(11, CarveStyle::classic, GourdletSkin::orange);
    return m;
}

// A mask belongs to one face, so it has to be passed together with the gourd it was built from.
const CarveMask& defaultMask()
{
    static const CarveMask mask(defaultGourd().face);
    return mask;
}

// The default gourd at scale 2 straight on, rendered once for the tests that inspect it.
const GourdletFrame& defaultFrame()
{
    static const GourdletFrame f = GourdletRenderer::render(defaultGourd(), defaultMask(), 0, 104,
                                                            2, GlowTheme::candle, std::nullopt);
    return f;
}

// Compares size and format first, then the pixel bytes row by row, which leaves out padding at the
// end of a row. The factor 4 presumes four bytes per pixel. Two null images count as equal, so a
// test that must have a picture has to check for that itself.
bool sameBytes(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    return true;
}

// Gives the four bytes of a pixel in the order red, green, blue, alpha, so index 3 is the
// coverage. The coordinates are not checked; callers keep them inside the image.
const uchar* pixel(const QImage& image, int x, int y)
{
    return image.constScanLine(y) + 4 * x;
}

// Mean x of the glow image weighted by its alpha.
double glowCentreX(const QImage& hot)
{
    // Alpha 100 at x = 10 and 300 at x = 30 give (1000 + 9000) / 400 = 25. An image without any
    // alpha gives 0 / 0, a NaN, which fails the greater-than check in the yaw test.
    double sum = 0, weight = 0;
    for (int y = 0; y < hot.height(); ++y)
        for (int x = 0; x < hot.width(); ++x) {
            sum += x * pixel(hot, x, y)[3];
            weight += pixel(hot, x, y)[3];
        }
    return sum / weight;
}

} // namespace

TEST(GourdletRenderer, LayoutPlacesCanvasCentreAndPivot)
{
    // A copy, so that the shared gourd keeps its values. The three fields are chosen to bring y1()
    // to exactly 1, which the assertion confirms first because the expected pivot rests on it:
    // with 50 pixels per unit, half the size of 100, the pivot lies 50 x 0.9887711 = 49.4386 above
    // the centre, and 58 - 49.4386 = 8.5614.
    GourdletModel m = defaultGourd();
    m.b = 0.57f;
    m.dimpleTop = 0;
    m.stemH = 0.5f;
    ASSERT_EQ(m.y1(), 1.0f);
    const GourdletLayout lay = GourdletRenderer::layout(m, 100);
    EXPECT_NEAR(lay.w, 122.0000029, 1e-6);
    EXPECT_NEAR(lay.h, 105.4999948, 1e-6);
    EXPECT_NEAR(lay.center.x, 61.0000014, 1e-6);
    EXPECT_NEAR(lay.center.y, 57.9999983, 1e-6);
    EXPECT_NEAR(lay.pivot.x, 61.0000014, 1e-6);
    EXPECT_NEAR(lay.pivot.y, 8.5614443, 1e-6);
}

TEST(GourdletRenderer, FrameCoversTheCanvasWithThreeAlignedImages)
{
    const GourdletFrame& f = defaultFrame();
    const GourdletLayout lay = GourdletRenderer::layout(defaultGourd(), 104);
    // Layout is in unscaled units, so it is doubled for scale 2 before rounding up; rounding first
    // could give a different pixel count.
    const QSize expected(int(std::ceil(2 * lay.w)), int(std::ceil(2 * lay.h)));
    for (const QImage* image : {&f.unlit, &f.lit, &f.hot}) {
        EXPECT_EQ(image->size(), expected);
        EXPECT_EQ(image->format(), QImage::Format_RGBA8888_Premultiplied);
    }
    // Premultiplied: no colour byte exceeds its alpha.
    for (const QImage* image : {&f.unlit, &f.lit, &f.hot})
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) {
                const uchar* p = pixel(*image, x, y);
                ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]);
            }
}

TEST(GourdletRenderer, SilhouetteAlphaComesInNinths)
{
    const GourdletFrame& f = defaultFrame();
    // Nine rays are cast per pixel, and k hits give k/9 of 255, cut down to a whole number: 1 hit
    // gives 28, 5 hits give 141, 9 give 255. The cut matters, as rounding would turn 141 into 142.
    std::set<int> ninths;
    for (int k = 0; k <= 9; ++k)
        ninths.insert(int(float(k) / 9.0f * 255.0f));
    std::set<int> seen;
    for (int y = 0; y < f.unlit.height(); ++y)
        for (int x = 0; x < f.unlit.width(); ++x) {
            const int a = pixel(f.unlit, x, y)[3];
            ASSERT_TRUE(ninths.count(a)) << a;
            // The lit and unlit images must share one silhouette, or the outline would shift as
            // the light changes.
            ASSERT_EQ(a, pixel(f.lit, x, y)[3]);
            seen.insert(a);
            if (a == 0) {
                // Nine misses: transparent in all three images.
                ASSERT_EQ(std::memcmp(pixel(f.unlit, x, y), "\0\0\0\0", 4), 0);
                ASSERT_EQ(std::memcmp(pixel(f.lit, x, y), "\0\0\0\0", 4), 0);
                ASSERT_EQ(std::memcmp(pixel(f.hot, x, y), "\0\0\0\0", 4), 0);
            }
        }
    // The loop has shown that no other alpha occurs; this equality adds that each of the ten
    // levels really turns up.
    EXPECT_EQ(seen, ninths);
    // The corners are empty; the middle of the body is fully covered.
    EXPECT_EQ(pixel(f.unlit, 0, 0)[3], 0);
    EXPECT_EQ(pixel(f.unlit, f.unlit.width() / 2, f.unlit.height() * 2 / 3)[3], 255);
}

TEST(GourdletRenderer, CarvedOpeningsGlowOnlyWhenLit)
{
    const GourdletFrame& f = defaultFrame();
    const GourdletModel& m = defaultGourd();
    const GourdletLayout lay = GourdletRenderer::layout(m, 104);
    // The left eye's hole, straight on: u = -0.36 x spacing, w = -0.15 (below the eye centre).
    // Find the skin there, then project it: X = x, Y = y cos p - z sin p.
    const float u = float(-0.36 * m.face.eyeSpacing);
    const float y = 0.15f * m.b;
    float r = 0.5f;
    // Moves straight out from the axis at a fixed height until the body ends. The step of 0.001 is
    // about a tenth of a pixel at this size and scale, fine enough to pick the right pixel.
    while (m.body({r * std::sin(u), y, r * std::cos(u)}) < 0)
        r += 0.001f;
    const double X = r * std::sin(u);
    const double Y = y * 0.9887711 - r * std::cos(u) * 0.14943814;
    // Pixels per model unit before scaling, half the size of 104. The 2 in the next lines is the
    // render scale, and Y is subtracted because image rows count downward.
    const double k = 52;
    const int x = int(2 * (lay.center.x + k * X));
    const int row = int(2 * (lay.center.y - k * Y));
    const uchar* off = pixel(f.unlit, x, row);
    const uchar* on = pixel(f.lit, x, row);
    const uchar* glow = pixel(f.hot, x, row);
    EXPECT_EQ(off[3], 255);
    EXPECT_LT(off[0], 60) << "a dark hole when off";
    EXPECT_GT(on[0], 200) << "bright when lit";
    EXPECT_GT(glow[3], 200) << "the glow image carries the opening";
    // Bare skin far from the face glows little.
    EXPECT_LT(pixel(f.hot, f.hot.width() / 2 - 150, row)[3], 60);
}

TEST(GourdletRenderer, CropMatchesTheSameRegionOfTheFullRender)
{
    const GourdletFrame& full = defaultFrame();
    // One crop on the face, one across the silhouette and the stem's foot.
    for (const QRectF crop : {QRectF(60, 60, 10, 10), QRectF(30, 5, 10, 10)}) {
        const GourdletFrame part = GourdletRenderer::render(defaultGourd(), defaultMask(), 0, 104,
                                                            2, GlowTheme::candle, crop);
        ASSERT_EQ(part.unlit.size(), QSize(20, 20));
        // The crop is given in layout units and the region in pixels, so (30, 5) becomes (60, 10).
        // Whole-numbered crops start on a pixel edge at scale 2, which lets both renders sample
        // the same points.
        const QRect region(int(crop.x() * 2), int(crop.y() * 2), 20, 20);
        EXPECT_TRUE(sameBytes(part.unlit, full.unlit.copy(region)));
        EXPECT_TRUE(sameBytes(part.lit, full.lit.copy(region)));
        EXPECT_TRUE(sameBytes(part.hot, full.hot.copy(region)));
    }
}

TEST(GourdletRenderer, SameArgumentsGiveSameBytes)
{
    // A band six units high keeps the two renders short while still crossing the full width of the
    // gourd.
    const QRectF band(0, 40, 127, 6);
    const GourdletFrame a = GourdletRenderer::render(defaultGourd(), defaultMask(), 0.2f, 104, 2,
                                                     GlowTheme::witch, band);
    const GourdletFrame b = GourdletRenderer::render(defaultGourd(), defaultMask(), 0.2f, 104, 2,
                                                     GlowTheme::witch, band);
    EXPECT_TRUE(sameBytes(a.unlit, b.unlit));
    EXPECT_TRUE(sameBytes(a.lit, b.lit));
    EXPECT_TRUE(sameBytes(a.hot, b.hot));
}

TEST(GourdletRenderer, FastMarchEqualsThePlainMarch)
{
    // Bands through the stem, the eyes, the mouth and the bottom, for a turned gourd too.
    const GourdletModel spooky(99, CarveStyle::spooky, GourdletSkin::heirloom);
    const CarveMask spookyMask(spooky.face);
    struct Case {
        const GourdletModel* model;
        const CarveMask* mask;
        float yaw;
        double y;
    };
    const Case cases[] = {{&defaultGourd(), &defaultMask(), 0, 8},
                          {&defaultGourd(), &defaultMask(), 0, 52},
                          {&defaultGourd(), &defaultMask(), 0.45f, 70},
                          {&spooky, &spookyMask, -0.3f, 76},
                          {&spooky, &spookyMask, 0.6f, 95}};
    for (const Case& c : cases) {
        // At scale 2 this is three pixel rows across the canvas, so the slow plain march stays
        // affordable.
        const QRectF band(0, c.y, 127, 1.5);
        GourdletTrace::Counters fastCount, plainCount;
        GourdletTrace::RenderOptions fast{false, &fastCount};
        // The first field selects the plain march, the second receives the count of evaluations.
        GourdletTrace::RenderOptions plain{true, &plainCount};
        const GourdletFrame a =
            GourdletTrace::render(*c.model, *c.mask, c.yaw, 104, 2, GlowTheme::candle, band, fast);
        const GourdletFrame b =
            GourdletTrace::render(*c.model, *c.mask, c.yaw, 104, 2, GlowTheme::candle, band, plain);
        EXPECT_TRUE(sameBytes(a.unlit, b.unlit)) << c.y;
        EXPECT_TRUE(sameBytes(a.lit, b.lit)) << c.y;
        EXPECT_TRUE(sameBytes(a.hot, b.hot)) << c.y;
        // Equal bytes alone would also pass if both runs took the plain path; the lower count
        // shows that the fast one really saved work.
        EXPECT_LT(fastCount.evaluations, plainCount.evaluations) << c.y;
    }
}

TEST(GourdletRenderer, FastMarchEqualsThePlainMarchOverWholeFrames)
{
    // Whole canvases, so that every batch of the fast march meets the rim, the stem, the
    // openings and the rays that miss.
    const GourdletModel ghost(42, CarveStyle::cute, GourdletSkin::ghost);
    const CarveMask ghostMask(ghost.face);
    const struct {
        const GourdletModel* model;
        const CarveMask* mask;
        float yaw;
        GlowTheme theme;
    } cases[] = {{&defaultGourd(), &defaultMask(), 0.33f, GlowTheme::candle},
                 {&ghost, &ghostMask, -0.6f, GlowTheme::ghost}};
    for (const auto& c : cases) {
        // Scale 1 has a quarter of the pixels of scale 2, which makes whole frames affordable for
        // the plain march. No counters are passed, since only the bytes are compared here.
        const GourdletFrame a = GourdletTrace::render(*c.model, *c.mask, c.yaw, 104, 1, c.theme,
                                                      std::nullopt, {false, nullptr});
        const GourdletFrame b = GourdletTrace::render(*c.model, *c.mask, c.yaw, 104, 1, c.theme,
                                                      std::nullopt, {true, nullptr});
        EXPECT_TRUE(sameBytes(a.unlit, b.unlit)) << c.yaw;
        EXPECT_TRUE(sameBytes(a.lit, b.lit)) << c.yaw;
        EXPECT_TRUE(sameBytes(a.hot, b.hot)) << c.yaw;
    }
}

TEST(GourdletRenderer, PositiveYawMovesTheFaceRight)
{
    const QRectF faceBand(20, 50, 87, 40);
    // The start of -1 only asks the first centre to lie beyond 4. After that each turn of 0.3 must
    // move the glow more than 5 pixels right. The centres are measured from the left edge of the
    // crop, which is the same for all three yaws.
    double previous = -1;
    for (float yaw : {-0.3f, 0.0f, 0.3f}) {
        const GourdletFrame f = GourdletRenderer::render(defaultGourd(), defaultMask(), yaw, 104, 1,
                                                         GlowTheme::candle, faceBand);
        const double x = glowCentreX(f.hot);
        EXPECT_GT(x, previous + 5) << yaw;
        previous = x;
    }
}

TEST(GourdletRenderer, StraySizesAndScalesStayBounded)
{
    // A negative size and a NaN scale must still give a picture, though a tiny one, and not a null
    // image or a huge allocation.
    const GourdletFrame tiny = GourdletRenderer::render(
        defaultGourd(), defaultMask(), 0, -5, std::nan(""), GlowTheme::candle, std::nullopt);
    EXPECT_FALSE(tiny.unlit.isNull());
    EXPECT_LE(tiny.unlit.width(), 3);
    // The tiny crop makes the limit on the scale visible: 16 pixels for 0.5 units means that 1e9
    // was brought down to 32 or less.
    const GourdletFrame cropped = GourdletRenderer::render(
        defaultGourd(), defaultMask(), 0, 104, 1e9, GlowTheme::candle, QRectF(0, 0, 0.5, 0.5));
    EXPECT_LE(cropped.unlit.width(), 16);
    EXPECT_FALSE(cropped.unlit.isNull());
    const QImage twine = GourdletRenderer::twine(defaultGourd(), 1e6, CordStyle::black, 1e6);
    EXPECT_LE(std::max(twine.width(), twine.height()), 8192);
    EXPECT_LE(
        GourdletRenderer::halo(std::numeric_limits<double>::infinity(), GlowTheme::ghost).width(),
        4300);
}

TEST(GourdletShading, ToneCurveAndNoise)
{
    using GourdletRenderer::aces;
    EXPECT_EQ(aces({0, 0, 0}), Float3(0, 0, 0));
    EXPECT_NEAR(aces({1, 1, 1}).x, 0.8037974f, 1e-6f);
    // Very bright input stops at exactly 1, and the channels do not affect each other: green stays
    // below 1 and blue at 0.
    EXPECT_EQ(aces({1000, 0.5f, 0}).x, 1.0f);
    EXPECT_LT(aces({1000, 0.5f, 0}).y, 1.0f);
    EXPECT_EQ(aces({1000, 0.5f, 0}).z, 0.0f);

    const Float3 p(0.3f, 1.7f, -2.2f);
    EXPECT_EQ(GourdletRenderer::vnoise(p), GourdletRenderer::vnoise(p));
    // At a lattice point the noise is that corner's hash.
    EXPECT_EQ(GourdletRenderer::vnoise({2, 3, 4}), GourdletRenderer::hash3({2, 3, 4}));
    // The range starts below zero because negative coordinates need rounding down, not towards
    // zero, to find their cell.
    for (float x = -3; x < 3; x += 0.37f) {
        const float v = GourdletRenderer::vnoise({x, x * 0.5f, 1 - x});
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // The memoised lookup the renderer uses gives the same value.
        GourdletTrace::NoiseMemo memo;
        // Fills the memo from a point 0.01 away, which lies in the same cell for each x of this
        // loop, so the lookup that follows can reuse the stored corners and must still give the
        // plain value.
        GourdletTrace::vnoise({x + 0.01f, x * 0.5f, 1 - x}, memo);
        ASSERT_EQ(GourdletTrace::vnoise({x, x * 0.5f, 1 - x}, memo), v);
    }
}

TEST(GourdletShading, NoiseLanesGiveTheScalarNoise)
{
    // Each lane wanders at its own pace, so some lanes stay in their cell while others leave it.
    GourdletTrace::NoiseLanes memo;
    // The memo outlives the steps, so values kept from an earlier cell would show up as a mismatch
    // later on.
    float x[16], y[16], z[16], out[16];
    for (int step = 0; step < 400; ++step) {
        for (int i = 0; i < 16; ++i) {
            // Lane 0 moves 0.02 per step in x and changes cell about every 50 steps; lane 15 moves
            // 0.32 and does so about every third.
            const float t = float(step) * 0.02f * float(i + 1);
            x[i] = t - 3.0f;
            y[i] = -0.7f * t + float(i);
            // Every third lane keeps z fixed, so its cell changes through x and y alone.
            z[i] = i % 3 == 0 ? 0.3f : 0.5f * t;
        }
        // The results are compared exactly, so the lanes must do the arithmetic in a way that
        // rounds like the scalar version.
        GourdletTrace::vnoise16(x, y, z, memo, out);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(out[i], GourdletRenderer::vnoise({x[i], y[i], z[i]})) << step << " " << i;
    }
}
