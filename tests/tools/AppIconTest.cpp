#include "tools/AppIcon.h"

#include "ToolRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Distance of a point from the edge of the icon's rounded square (points 100...924, corner
// radius 185): negative inside.
double edgeDistance(double x, double y)
{
    const double half = 412;
    const double radius = 185;
    const double qx = std::max(std::abs(x - 512) - (half - radius), 0.0);
    const double qy = std::max(std::abs(y - 512) - (half - radius), 0.0);
    const double straight = std::max(std::abs(x - 512), std::abs(y - 512)) - half;
    if (qx > 0 && qy > 0)
        return std::hypot(qx, qy) - radius;
    return straight;
}

} // namespace

TEST(AppIcon, WritesTheSameIconEveryRunIntoAFolderItMakes)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("new/folder/icon.png");
    // A further argument is ignored; nothing is printed for a single file.
    const ToolRun run = runExecutable({"--icon", file, "extra"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(AppIcon::run(tmp.filePath("again/icon.png")), 0);
    expectFiles(tmp.filePath("new/folder"), tmp.filePath("again"),
                {{"icon.png", QSize(1024, 1024)}});
}

TEST(AppIcon, IsTransparentOutsideItsRoundedSquareAndOpaqueInside)
{
    const QImage icon = AppIcon::draw();
    ASSERT_EQ(icon.size(), QSize(1024, 1024));
    int leaks = 0;
    int holes = 0;
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 1024; ++x) {
            // Pixel centres more than a pixel away from the edge, outside or inside.
            const double d = edgeDistance(x + 0.5, y + 0.5);
            const int alpha = qAlpha(icon.pixel(x, y));
            if (d > 1)
                leaks += alpha != 0;
            else if (d < -1)
                holes += alpha != 255;
        }
    }
    EXPECT_EQ(leaks, 0);
    EXPECT_EQ(holes, 0);
    // The 100-pixel border and a cut corner, against the square's middle.
    EXPECT_EQ(qAlpha(icon.pixel(99, 512)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(924, 512)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(130, 130)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(512, 512)), 255);
}
