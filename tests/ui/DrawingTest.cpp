// What the windows draw themselves, at the pixel ratios of ordinary and HiDPI screens: the
// preview tile fits its picture inside the inset, and the tab symbols fill their pixels.
#include "model/SettingsPane.h"
#include "ui/PreviewTile.h"
#include "ui/SymbolIcons.h"

#include "UiFixture.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double ratios[] = {1.0, 1.5, 2.0};

QColor at(const QImage& image, double x, double y, double ratio)
{
    return image.pixelColor(int(x * ratio), int(y * ratio));
}

} // namespace

TEST(Drawing, ThePreviewTileFitsItsPictureInsideTheInset)
{
    // A white picture 50 x 100 points (at pixel scale 2, as previews are).
    QImage picture(100, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    picture.setDevicePixelRatio(2);
    for (double ratio : ratios) {
        PreviewTile tile;
        QImage canvas(int(std::ceil(PreviewTile::side * ratio)),
                      int(std::ceil(PreviewTile::side * ratio)),
                      QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        canvas.setDevicePixelRatio(ratio);
        const auto draw = [&] { tile.render(&canvas, {}, {}, QWidget::DrawChildren); };
        draw();
        // Before the picture: the dark tile, round corners left clear.
        EXPECT_EQ(at(canvas, 56, 20, ratio).rgba(), qRgb(28, 28, 28)) << ratio;
        EXPECT_EQ(at(canvas, 0.5, 0.5, ratio).alpha(), 0) << ratio;

        tile.setImage(picture);
        canvas.fill(Qt::transparent);
        draw();
        // 96 points high inside the 8-point inset, so 48 wide and centred: x 32 to 80.
        EXPECT_EQ(at(canvas, 56, 56, ratio).rgba(), QColor(Qt::white).rgba()) << ratio;
        EXPECT_EQ(at(canvas, 33, 56, ratio).rgba(), QColor(Qt::white).rgba()) << ratio;
        EXPECT_EQ(at(canvas, 30, 56, ratio).red(), 28) << ratio;
        EXPECT_EQ(at(canvas, 56, 7, ratio).red(), 28) << ratio;
        EXPECT_EQ(at(canvas, 56, 9, ratio).rgba(), QColor(Qt::white).rgba()) << ratio;
    }
}

TEST(Drawing, EveryTabSymbolIsDrawnAtEveryRatio)
{
    for (SettingsPane pane : SettingsPane::allCases()) {
        const QIcon icon = SymbolIcons::icon(pane.icon());
        ASSERT_FALSE(icon.isNull()) << pane.icon().toStdString();
        for (double ratio : ratios) {
            const QImage image = icon.pixmap(QSize(18, 18), ratio).toImage();
            EXPECT_EQ(image.width(), int(std::lround(18 * ratio))) << ratio;
            int inked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    inked += qAlpha(image.pixel(x, y)) > 128;
            }
            // Some of the square, never all of it.
            const int all = image.width() * image.height();
            EXPECT_GT(inked, all / 20) << pane.icon().toStdString() << " " << ratio;
            EXPECT_LT(inked, all / 2) << pane.icon().toStdString() << " " << ratio;
        }
    }
    EXPECT_TRUE(SymbolIcons::icon("no.such.symbol").isNull());
}
