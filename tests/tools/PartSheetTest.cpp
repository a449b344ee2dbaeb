#include "tools/PartSheet.h"

#include "ToolRun.h"
#include "art/fixtures/HandleGeo.h"
#include "model/Finish.h"
#include "model/HandleShape.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PartSheet, WritesOneSheetTheSameEveryRun)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath("parts/sheet.png");
    const ToolRun run = runExecutable({"--render-parts", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(PartSheet::run(tmp.filePath("again/sheet.png")), 0);
    // Seven finishes of 80 points by four shapes and the ember row of 54 points, at scale 4.
    expectFiles(tmp.filePath("parts"), tmp.filePath("again"), {{"sheet.png", QSize(2240, 1080)}});
}

TEST(PartSheet, AlternatesLightAndDarkColumnsWithAHandleInEveryCell)
{
    const QImage sheet = PartSheet::draw();
    const auto finishes = Finish::allCases();
    const auto shapes = HandleShape::allCases();
    for (int i = 0; i < int(finishes.size()); ++i) {
        const QRgb background = sheet.pixel(i * 320 + 2, 2);
        EXPECT_EQ(qRed(background) > 128, i % 2 == 0) << "column " << i;
        // Every cell of the column, the ember row included, shows something on its background.
        for (int j = 0; j <= int(shapes.size()); ++j) {
            int marked = 0;
            for (int y = j * 216; y < (j + 1) * 216; ++y)
                for (int x = i * 320; x < (i + 1) * 320; ++x)
                    marked += sheet.pixel(x, y) != background;
            EXPECT_GT(marked, 1000) << "column " << i << " row " << j;
        }
    }
}
