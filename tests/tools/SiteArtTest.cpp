/*
 * Runs the site art mode twice through expectFolderMode, once as the executable and once in
 * process, and requires the listed names, pixel sizes and equal bytes. The expected gourd sizes
 * are worked out from the renderer's own layout, so they follow a change in it. Afterwards the
 * written pictures are opened again, and the share of clear pixels tells lit lamps from unlit
 * ones.
 */
#include "tools/SiteArt.h"

#include "ToolRun.h"
#include "art/gourdlet/GourdletModel.h"
#include "art/gourdlet/GourdletRenderer.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A lamp preview of the gourd: its layout canvas 18 points taller, at pixel scale 2.
QSize gourdletPixels(std::uint64_t seed, CarveStyle carve, GourdletSkin skin, double size)
{
    const GourdletLayout l = GourdletRenderer::layout(GourdletModel(seed, carve, skin), size);
    // Rounding up comes after the doubling, so a width of 100.3 points gives 201 pixels, not 202.
    return QSize(int(std::ceil(2 * l.w)), int(std::ceil(2 * (l.h + 18))));
}

double transparentShare(const QImage& image)
{
    int clear = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            clear += qAlpha(image.pixel(x, y)) == 0;
    return double(clear) / (image.width() * image.height());
}

} // namespace

TEST(SiteArt, WritesItsNineteenImagesInOrderTheSameEveryRun)
{
    using S = GourdletSkin;
    using C = CarveStyle;
    // The order matters: the executable's progress lines are compared with this list one by one.
    // For the bulbs, 149.625 by 188.26 points doubled is 299.25 by 376.52, rounded up to 300 by
    // 377.
    const std::vector<std::pair<QString, QSize>> files = {
        {"hero.png", QSize(2880, 1440)},
        {"hero-gourdlet-off.png", gourdletPixels(11, C::classic, S::orange, 260)},
        {"hero-gourdlet-on.png", gourdletPixels(11, C::classic, S::orange, 260)},
        {"canopy.png", QSize(104, 48)},
        {"og.png", QSize(2400, 1260)},
        {"gourdlet-1.png", gourdletPixels(11, C::classic, S::orange, 200)},
        {"gourdlet-2.png", gourdletPixels(42, C::spooky, S::cinderella, 200)},
        {"gourdlet-3.png", gourdletPixels(7, C::cute, S::ghost, 200)},
        {"gourdlet-4.png", gourdletPixels(303, C::mixed, S::heirloom, 200)},
        {"gourdlet-5.png", gourdletPixels(88, C::spooky, S::orange, 200)},
        {"gourdlet-6.png", gourdletPixels(2026, C::cute, S::orange, 200)},
        // Bulb size 1.4 x 0.95: 1.25 x 90 x 1.33 by 122 x 1.33 + 26 points.
        {"bulb-off.png", QSize(300, 377)},
        {"bulb-on.png", QSize(300, 377)},
        // Handles at pixel scale 4.
        {"handle-1.png", QSize(112, 128)},
        {"handle-2.png", QSize(168, 72)},
        {"handle-3.png", QSize(96, 144)},
        {"handle-4.png", QSize(80, 128)},
        {"handle-5.png", QSize(112, 128)},
        {"handle-6.png", QSize(168, 72)},
    };

    QTemporaryDir tmp;
    // Neither level of this path exists yet, so the mode has to make both.
    const QString dir = tmp.filePath("site/art");
    expectFolderMode("--site-art", "site-art", SiteArt::run, dir, tmp.filePath("again"), files);
    // Drawn from fixed settings: the user's are neither read nor made.
    EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Glowhook"));

    // The halo of a lit lamp covers most of what an unlit one leaves clear.
    const bool lit[] = {true, true, true, false, true, false};
    // The flags count from 0 and the files from 1: the unlit ones are gourdlet-4 and gourdlet-6.
    for (int i = 0; i < 6; ++i) {
        const QImage still(dir + QString("/gourdlet-%1.png").arg(i + 1));
        EXPECT_EQ(transparentShare(still) < 0.45, lit[i]) << "gourdlet-" << i + 1;
    }
    EXPECT_LT(transparentShare(QImage(dir + "/hero-gourdlet-on.png")), 0.45);
    EXPECT_GT(transparentShare(QImage(dir + "/hero-gourdlet-off.png")), 0.45);
}
