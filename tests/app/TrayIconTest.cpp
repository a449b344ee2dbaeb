// The tray icon reads on the panel of either scheme: light ink on a dark scheme, dark ink on a
// light one, the other ink as its selected variant, at both pixel scales.
#include "app/TrayIcon.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// The lightness of the icon's most opaque pixel (the gourd's body), in one mode and size.
int inkLightness(const QIcon& icon, QIcon::Mode mode, int px)
{
    const QImage image =
        icon.pixmap(QSize(px, px), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    int bestAlpha = -1;
    int lightness = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > bestAlpha) {
                bestAlpha = c.alpha();
                lightness = c.lightness();
            }
        }
    EXPECT_EQ(bestAlpha, 255);
    return lightness;
}

} // namespace

TEST(TrayIcon, InkFollowsTheSchemeWithTheOtherAsTheSelectedVariant)
{
    for (int px : {18, 36}) {
        const QIcon dark = trayIcon(true);
        const QIcon light = trayIcon(false);
        EXPECT_GT(inkLightness(dark, QIcon::Normal, px), 200) << px;
        EXPECT_LT(inkLightness(light, QIcon::Normal, px), 60) << px;
        EXPECT_LT(inkLightness(dark, QIcon::Selected, px), 60) << px;
        EXPECT_GT(inkLightness(light, QIcon::Selected, px), 200) << px;
        EXPECT_EQ(dark.actualSize(QSize(px, px)), QSize(px, px));
    }
}
