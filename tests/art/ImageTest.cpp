/*
 * Checks how pictures are made, blurred and written to disk. The makeImage tests cover size
 * rounding, pixel format and the point-to-pixel scale. The blur tests compare summed alpha and
 * chosen pixels before and after gaussianBlur, using squares painted straight with QPainter so
 * that they don't depend on Canvas. The PNG tests write into temporary directories and look at
 * what is left there, including after saves that cannot succeed.
 */
#include "art/Image.h"
#include "art/Canvas.h"
#include "art/Paths.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

std::int64_t totalAlpha(const QImage& image)
{
    std::int64_t sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

QImage squareImage(int size, QRect square, QColor color)
{
    QImage image(size, size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(square, color);
    return image;
}

} // namespace

TEST(MakeImage, PixelSizes)
{
    struct Case {
        double w, h, scale;
        QSize want;
    };
    // Each side is width or height times scale, rounded up and at least 1: 10.2 x 2 is 20.4 and
    // gives 21, while 0, -4 or a zero scale gives 1. The drawing function still runs exactly once
    // for these degenerate sizes.
    const Case cases[] = {
        {0, 0, 2, QSize(1, 1)},       {10.2, 5, 2, QSize(21, 10)}, {-4, 3, 1, QSize(1, 3)},
        {100, 50, 1, QSize(100, 50)}, {0.1, 0.1, 3, QSize(1, 1)},  {7, 7, 0, QSize(1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " @" << c.scale);
        int calls = 0;
        const QImage image = makeImage(c.w, c.h, c.scale, [&](Canvas&) { ++calls; });
        EXPECT_EQ(image.size(), c.want);
        EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_EQ(totalAlpha(image), 0);
        EXPECT_EQ(calls, 1);
    }
}

TEST(MakeImage, DrawsInYDownPointsAtScale)
{
    const QImage image = makeImage(10, 10, 2, [](Canvas& c) {
        EXPECT_TRUE(c.painter().testRenderHint(QPainter::Antialiasing));
        EXPECT_TRUE(c.painter().testRenderHint(QPainter::SmoothPixmapTransform));
        // At scale 2 the 5 by 2 point shape covers 10 by 4 pixels. (9, 3) is its last pixel, and
        // (10, 0) and (0, 4) are the first ones outside it.
        c.fill(polygon({Vec2(0, 0), Vec2(5, 0), Vec2(5, 2), Vec2(0, 2)}), RGBA(1, 0, 0));
    });
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(9, 3), QColor(255, 0, 0));
    EXPECT_EQ(qAlpha(image.pixel(10, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 4)), 0);
    EXPECT_EQ(image.colorSpace(), sRGB());
}

TEST(GaussianBlur, SpreadsAlphaWithoutLosingIt)
{
    // The square fills pixels 27 to 36, so pixel x mirrors to 63 - x: 25 pairs with 38.
    const QImage source = squareImage(64, QRect(27, 27, 10, 10), QColor(40, 200, 90));
    const QImage blurred = gaussianBlur(source, 3);
    ASSERT_EQ(blurred.size(), source.size());
    EXPECT_EQ(blurred.format(), QImage::Format_RGBA8888_Premultiplied);
    // A blur only moves coverage around. The square is far enough from the borders to lose none,
    // so the 1% allowance is for rounding.
    EXPECT_NEAR(static_cast<double>(totalAlpha(blurred)), totalAlpha(source),
                0.01 * totalAlpha(source));
    // The square reaches only about 5 pixels from its centre and the blur 9, so even the middle
    // mixes in transparent pixels.
    EXPECT_LT(qAlpha(blurred.pixel(32, 32)), 255);
    EXPECT_GT(qAlpha(blurred.pixel(32, 24)), 0); // spread past the edge
    // Three sigma is 9 pixels, which from the top edge at 27 ends at row 18.
    EXPECT_EQ(qAlpha(blurred.pixel(32, 15)), 0); // but not beyond 3 sigma
    EXPECT_EQ(blurred.pixel(0, 0), 0u);
    // Symmetric about the square's centre.
    EXPECT_EQ(blurred.pixel(25, 32), blurred.pixel(38, 32));
    EXPECT_EQ(blurred.pixel(32, 25), blurred.pixel(32, 38));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Green is the square's largest channel, so it would be the first to exceed alpha.
            const QRgb px = blurred.pixel(x, y);
            ASSERT_LE(qGreen(px), qAlpha(px)); // still premultiplied
        }
}

TEST(GaussianBlur, OutsideThePictureIsTransparent)
{
    // A square on the edge bleeds out of the picture, so coverage is lost, not mirrored.
    const QImage source = squareImage(32, QRect(0, 0, 8, 32), Qt::white);
    const QImage blurred = gaussianBlur(source, 2);
    // The square touches the left, top and bottom borders. Mirroring there would keep the total
    // nearly unchanged; at least 3% has to go.
    EXPECT_LT(totalAlpha(blurred), totalAlpha(source) * 97 / 100);
    EXPECT_LT(qAlpha(blurred.pixel(0, 16)), 255);

    // A sigma of 0 gives the picture back unchanged, and a null picture stays null.
    EXPECT_EQ(gaussianBlur(source, 0), source);
    EXPECT_EQ(gaussianBlur(QImage(), 2).isNull(), true);
}

TEST(SavePNG, RoundTripIsExact)
{
    const QImage image = makeImage(24, 16, 1, [](Canvas& c) {
        // Alpha varies across the picture because PNG stores straight colours: each premultiplied
        // pixel is converted on the way out and back, and must return to the same bytes.
        c.linear(gradient({{0, RGBA(1, 0.2, 0, 1)}, {1, RGBA(0, 0.4, 1, 0.3)}}), Vec2(0, 0),
                 Vec2(24, 16));
        c.fill(ellipse(Vec2(12, 8), 6, 4), RGBA(0.3, 0.9, 0.5, 0.55));
    });
    const QString path = TestSupport::tempDir("png") + "/art.png";
    savePNG(image, path);
    // The loader may choose another pixel format, and the byte comparison below needs both
    // pictures in the same one.
    const QImage loaded = QImage(path).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    ASSERT_EQ(loaded.size(), image.size());
    for (int y = 0; y < image.height(); ++y)
        ASSERT_EQ(0, memcmp(loaded.constScanLine(y), image.constScanLine(y), 24 * 4)) << y;
}

TEST(SavePNG, FailsSilentlyWithoutPartialFiles)
{
    const QString dir = TestSupport::tempDir("png-fail");
    const QImage image = makeImage(4, 4, 1, [](Canvas& c) {
        c.fill(polygon({Vec2(0, 0), Vec2(4, 0), Vec2(4, 4)}), RGBA::white);
    });

    // The parent directory doesn't exist, and saving must not create it.
    savePNG(image, dir + "/missing/art.png");
    EXPECT_FALSE(QFile::exists(dir + "/missing"));

    // A directory already has the target's name and must survive the save.
    QDir(dir).mkdir("taken");
    savePNG(image, dir + "/taken");
    EXPECT_TRUE(QFileInfo(dir + "/taken").isDir());

    // Nothing to encode: an existing file is left as it was.
    QFile old(dir + "/old.png");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous");
    old.close();
    savePNG(QImage(), dir + "/old.png");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous"));

    // Hidden files are listed too, so a temporary file left by any of the three failed saves would
    // show up here. The "taken" directory is not listed, as only files are asked for.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"old.png"});
}
