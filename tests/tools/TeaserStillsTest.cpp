/*
 * Checks the four teaser stills for size and for equal bytes over two runs, then compares each
 * unlit picture with its lit twin. The comparison draws a circle around the lamp: outside it no
 * sampled pixel may differ, inside it at least one must.
 */
#include "tools/TeaserStills.h"

#include "ToolRun.h"
#include "art/gourdlet/GourdletModel.h"
#include "art/gourdlet/GourdletRenderer.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

TEST(TeaserStills, WritesFourStillsTheSameEveryRun)
{
    const std::vector<std::pair<QString, QSize>> files = {
        {"teaser-unlit-square.png", QSize(2048, 2048)},
        {"teaser-lit-square.png", QSize(2048, 2048)},
        {"teaser-unlit-portrait.png", QSize(1536, 2048)},
        {"teaser-lit-portrait.png", QSize(1536, 2048)},
    };
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("teaser");
    expectFolderMode("--teaser-art", "teaser-art", TeaserStills::run, dir, tmp.filePath("again"),
                     files);

    // Lighting the lamp changes nothing beyond the reach of its halo: same sky, stars and cord.
    struct Row {
        const char* name;
        double w;
        double size;
    };
    for (const Row& row : {Row{"square", 480, 205}, Row{"portrait", 360, 190}}) {
        const QImage unlit(dir + QString("/teaser-unlit-%1.png").arg(row.name));
        const QImage lit(dir + QString("/teaser-lit-%1.png").arg(row.name));
        const GourdletLayout layout = GourdletRenderer::layout(
            GourdletModel(11, CarveStyle::classic, GourdletSkin::orange), row.size);
        // Pixels per point: 480 x 64 / 15 = 2048 and 360 x 64 / 15 = 1536, the sizes listed above.
        const double scale = 64.0 / 15.0;
        const double cx = row.w / 2 * scale;
        const double cy = 0.47 * 480 * scale;
        // The radius grows with the lamp's layout width; the 2 extra pixels leave room at the
        // edge.
        const double reach = 1.15 * layout.w * scale + 2;
        int changedOutside = 0;
        int changedInside = 0;
        // Every second row and column is enough here and reads a quarter of the pixels.
        for (int y = 0; y < lit.height(); y += 2) {
            for (int x = 0; x < lit.width(); x += 2) {
                const bool changed = lit.pixel(x, y) != unlit.pixel(x, y);
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > reach)
                    changedOutside += changed;
                else
                    changedInside += changed;
            }
        }
        EXPECT_EQ(changedOutside, 0) << row.name;
        // Without this, two identical pictures would pass.
        EXPECT_GT(changedInside, 0) << row.name;
    }
}
