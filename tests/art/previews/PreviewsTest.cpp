/*
 * Checks rendered bulb, handle, cord and gourdlet pictures by their size, by alpha and colour at
 * chosen pixels, and by whole-image equality. The pictures hold two pixels per point, so distances
 * in points are doubled before a pixel is read. Two helpers turn a picture into numbers: one
 * counts fully transparent pixels, the other measures dashes along a cord. The equality checks
 * need rendering to be repeatable, which is tested on one thread and then across several.
 */
#include "art/previews/Previews.h"
#include "art/Canvas.h"
#include "art/Image.h"
#include "art/gourdlet/GourdletModel.h"
#include "art/gourdlet/GourdletRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

int transparentPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) == 0;
    return n;
}

// Lengths in pixels of the braid's dashes down the middle of a vertical cord (edge pixels
// counted by how much braid they show), leaving out the runs cut by the ends.
std::vector<double> dashRuns(CordStyle style)
{
    // The cord runs at x = 5 points, so at scale 2 its middle is pixel column 10, the one sampled
    // below.
    const QImage img = makeImage(10, 40, Previews::scale, [&](Canvas& ctx) {
        Previews::cordLine(ctx, {5, 0}, {5, 40}, style);
    });
    const RGBA base = style.base();
    std::vector<double> braid;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb p = img.pixel(10, y);
        braid.push_back(std::abs(qRed(p) - 255 * base.r) + std::abs(qGreen(p) - 255 * base.g) +
                        std::abs(qBlue(p) - 255 * base.b));
    }
    const double full = *std::max_element(braid.begin(), braid.end());
    std::vector<double> runs;
    double run = 0;
    for (const double d : braid) {
        // Dividing by the strongest pixel makes full braid count 1, so four full pixels and an
        // edge at 0.4 add up to a run of 4.4. A cord whose braid matches its base has full = 0 and
        // yields no runs.
        const double f = full > 0 ? d / full : 0;
        if (f > 0.05) {
            run += f;
        } else if (run > 0) {
            // A run is stored when a gap follows it, so one still open at the bottom edge is left
            // out without further work.
            runs.push_back(run);
            run = 0;
        }
    }
    if (!runs.empty())
        runs.erase(runs.begin());
    return runs;
}

} // namespace

TEST(Previews, BulbAndHandleSizes)
{
    struct Row {
        const char* name;
        QImage image;
        QSize pixels;
    };
    BulbConfig bigBulb;
    bigBulb.scale = 1.2;
    const auto handle = [](HandleShape shape) {
        HandleConfig c;
        c.shape = shape;
        return Previews::handle(c);
    };
    // Sizes are in pixels, doubled from points and rounded up: 128.25 x 165.08 points give 256.5 x
    // 330.16, hence 257 x 331.
    const Row rows[] = {
        {"default bulb", Previews::bulb(BulbConfig()), {225, 284}},
        {"bulb with canopy", Previews::bulb(BulbConfig(), true), {225, 284}},
        {"bulb 1.2", Previews::bulb(bigBulb), {257, 331}}, // 128.25 x 165.08 points
        {"ring", handle(HandleShape::ring), {120, 164}},
        {"toggle", handle(HandleShape::toggle), {124, 136}},
        {"bell", handle(HandleShape::bell), {120, 172}},
        {"acorn", handle(HandleShape::acorn), {120, 164}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.image.size(), row.pixels) << row.name;
        EXPECT_EQ(row.image.devicePixelRatio(), 2.0) << row.name;
    }
}

TEST(Previews, StoredBulbScaleIsBroughtIntoRange)
{
    const auto bulb = [](double scale) {
        BulbConfig c;
        c.scale = scale;
        c.lit = true;
        return Previews::bulb(c);
    };
    // Scales are held between 0.6 and 1.6, infinity included, while NaN becomes 1.0. Comparing
    // whole images catches a raw scale used in the drawing as well as in the size.
    EXPECT_EQ(bulb(40), bulb(1.6));
    EXPECT_EQ(bulb(INFINITY), bulb(1.6));
    EXPECT_EQ(bulb(0.01), bulb(0.6));
    EXPECT_EQ(bulb(-3), bulb(0.6));
    EXPECT_EQ(bulb(std::nan("")), bulb(1.0));
}

TEST(Previews, BulbIsDeterministicAndShowsItsLight)
{
    BulbConfig c;
    c.finish = Finish::walnut;
    const QImage off = Previews::bulb(c);
    EXPECT_EQ(off, Previews::bulb(c));
    c.lit = true;
    EXPECT_NE(off, Previews::bulb(c));
}

TEST(Previews, HandleHangsFromItsCanopy)
{
    // The canopy spans 13 points either side of the cord at the top edge.
    HandleConfig c;
    const QImage img = Previews::handle(c);
    const int cx = img.width() / 2;
    // The 13 points are 26 pixels at scale 2, so an offset of 20 lies under the canopy and 30 lies
    // beyond it.
    for (const int dx : {-20, 0, 20})
        EXPECT_GT(qAlpha(img.pixel(cx + dx, 2)), 200) << dx;
    EXPECT_EQ(qAlpha(img.pixel(cx - 30, 2)), 0);
}

TEST(Previews, CordBraidDashes)
{
    // At scale 2: candy stripes 2.2 on, 2.2 off; every other braid 1.6 on, 1.4 off.
    struct Row {
        CordStyle style;
        double on;
    };
    for (const Row row :
         {Row{CordStyle::candy, 4.4}, Row{CordStyle::black, 3.2}, Row{CordStyle::white, 3.2}}) {
        const std::vector<double> runs = dashRuns(row.style);
        // Without this minimum the loop below would pass on an empty list.
        ASSERT_GE(runs.size(), 3u) << row.style.rawValue().toStdString();
        for (const double run : runs)
            EXPECT_NEAR(run, row.on, 0.5) << row.style.rawValue().toStdString();
    }
}

TEST(Previews, GourdletHaloAndCanopy)
{
    GourdletConfig c;
    // Uses the same seed, carve and skin as the preview, so this layout predicts the picture's
    // size and pivot.
    const GourdletModel model(static_cast<std::uint64_t>(c.seed), c.carve, c.skin);
    const GourdletLayout layout = GourdletRenderer::layout(model, 120);

    c.lit = false;
    const QImage unlit = Previews::gourdlet(c);
    EXPECT_EQ(unlit.size(), QSize(static_cast<int>(std::ceil(2 * layout.w)),
                                  static_cast<int>(std::ceil(2 * (layout.h + 18)))));
    EXPECT_EQ(unlit.devicePixelRatio(), 2.0);

    // A lit gourd without glow draws a transparent halo; with glow the halo fills around it.
    c.lit = true;
    c.glow = 0;
    const QImage dark = Previews::gourdlet(c);
    c.glow = 0.85;
    const QImage glowing = Previews::gourdlet(c);
    EXPECT_NE(unlit, dark);
    EXPECT_EQ(transparentPixels(dark), transparentPixels(unlit));
    EXPECT_LT(transparentPixels(glowing), transparentPixels(unlit) - 1000);

    // The canopy (black whatever else) covers the top edge either side of the cord.
    const QImage hung = Previews::gourdlet(c, 120, true);
    const int px = static_cast<int>(2 * layout.pivot.x);
    EXPECT_GT(qAlpha(hung.pixel(px - 16, 2)), 200);
    EXPECT_LT(qGray(hung.pixel(px - 16, 2)), 60);
    // Without a canopy this pixel has the same alpha with and without glow, so the opacity in the
    // hung picture comes from the canopy and not from the halo.
    EXPECT_EQ(qAlpha(glowing.pixel(px - 16, 2)), qAlpha(dark.pixel(px - 16, 2)));
}

TEST(Previews, SeveralAtOnceGiveTheSamePictures)
{
    // The panes render previews on background threads at the same time.
    BulbConfig bulb;
    bulb.lit = true;
    bulb.finish = Finish::oak;
    HandleConfig handle;
    handle.shape = HandleShape::bell;
    handle.finish = Finish::walnut;
    const QImage bulbRef = Previews::bulb(bulb, true);
    const QImage handleRef = Previews::handle(handle);

    // Sized before the threads start, so no element moves while they run; each thread writes only
    // its own index and needs no lock.
    std::vector<QImage> bulbs(6);
    std::vector<QImage> handles(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < bulbs.size(); ++i) {
        threads.emplace_back([&, i] {
            bulbs[i] = Previews::bulb(bulb, true);
            handles[i] = Previews::handle(handle);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < bulbs.size(); ++i) {
        EXPECT_EQ(bulbs[i], bulbRef) << i;
        EXPECT_EQ(handles[i], handleRef) << i;
    }
}
