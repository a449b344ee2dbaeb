#include "tools/DiskImageBackground.h"

#include "ToolRun.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DiskImageBackground, WritesBothScalesTheSameEveryRun)
{
    QTemporaryDir tmp;
    expectFolderMode(
        "--dmg-art", "dmg-art", DiskImageBackground::run, tmp.filePath("dmg"),
        tmp.filePath("again"),
        {{"background.png", QSize(1800, 1200)}, {"background@2x.png", QSize(3600, 2400)}});
}

// A HiDPI desktop's scale and font resolution don't reach the pictures or their text.
TEST(DiskImageBackground, IsTheSameUnderAScaledDesktop)
{
    QTemporaryDir tmp;
    const ToolRun run = runExecutable({"--dmg-art", tmp.filePath("scaled")},
                                      {"QT_SCALE_FACTOR=2", "QT_FONT_DPI=144"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    testing::internal::CaptureStdout();
    ASSERT_EQ(DiskImageBackground::run(tmp.filePath("plain")), 0);
    testing::internal::GetCapturedStdout();
    expectFiles(tmp.filePath("scaled"), tmp.filePath("plain"),
                {{"background.png", QSize(1800, 1200)}, {"background@2x.png", QSize(3600, 2400)}});
}

namespace {

// The bounding box of the marks and captions (what is darker than the glow) in a band of rows.
QRect ink(const QImage& image, int top, int bottom)
{
    QRect box;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGreen(image.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// The 2x picture, halved, is the 1x one: the captions and the arrow keep their size and place.
TEST(DiskImageBackground, TwiceTheScaleShowsTheSameDrawing)
{
    const QImage one = DiskImageBackground::draw(1);
    const QImage two = DiskImageBackground::draw(2);
    struct Band {
        const char* what;
        int top;
        int bottom;
    };
    for (const Band& band :
         {Band{"title", 40, 70}, Band{"chinese", 70, 100}, Band{"arrow", 170, 240}}) {
        const QRect a = ink(one, band.top, band.bottom);
        const QRect b = ink(two, 2 * band.top, 2 * band.bottom);
        ASSERT_FALSE(a.isEmpty()) << band.what;
        EXPECT_NEAR(a.left(), b.left() / 2.0, 1) << band.what;
        EXPECT_NEAR(a.right(), b.right() / 2.0, 1) << band.what;
        EXPECT_NEAR(a.top(), b.top() / 2.0, 1) << band.what;
        EXPECT_NEAR(a.bottom(), b.bottom() / 2.0, 1) << band.what;
    }
}
