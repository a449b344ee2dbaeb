#include "tools/PromoDesktop.h"

#include "art/Image.h"
#include "tools/PromoFrame.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PromoVideo;

namespace {

// The top bar alone, on transparency, over the region in screen points.
QImage topBar(Lang lang, bool dark)
{
    return makeImage(region.width(), barH, scale, [&](Canvas& c) {
        c.painter().translate(-region.left(), 0);
        menuBar(c, dark, lang);
    });
}

// Runs of picture columns (in screen points) holding any ink.
std::vector<std::pair<double, double>> inkRuns(const QImage& image)
{
    std::vector<std::pair<double, double>> runs;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        bool ink = false;
        for (int y = 0; x < image.width() && y < image.height() && !ink; ++y)
            ink = qAlpha(image.pixel(x, y)) > 8;
        if (ink && start < 0)
            start = x;
        if (!ink && start >= 0) {
            runs.emplace_back(region.left() + start / scale, region.left() + x / scale);
            start = -1;
        }
    }
    return runs;
}

} // namespace

TEST(PromoDesktop, IsAnOpaquePictureOfTheRegion)
{
    for (Lang lang : langs) {
        for (bool dark : {false, true}) {
            const QImage image = desktop(lang, dark);
            ASSERT_EQ(image.size(), QSize(2040, 1440));
            bool opaque = true;
            for (int y = 0; y < image.height() && opaque; y += 7) {
                for (int x = 0; x < image.width() && opaque; x += 7)
                    opaque = qAlpha(image.pixel(x, y)) == 255;
            }
            EXPECT_TRUE(opaque) << rawValue(lang) << dark;
        }
    }
}

// The clock ends at the same x in both languages and the symbols keep their places, so the
// tall format's view edge falls between the wifi symbol and the magnifying glass.
TEST(PromoDesktop, TopBarLayout)
{
    const double x0 = statusRight - clockSlot() - 32;
    const double viewEdge = formats()[1].origin.x + formats()[1].size.width();
    const QImage en = topBar(Lang::en, false);
    const QImage zh = topBar(Lang::zh, false);
    const int symbolsEnd = int((statusRight - clockSlot() - 8 - region.left()) * scale);
    EXPECT_EQ(en.copy(0, 0, symbolsEnd, en.height()), zh.copy(0, 0, symbolsEnd, zh.height()));
    // Dark mode changes the ink, not where it lies.
    EXPECT_EQ(inkRuns(topBar(Lang::en, true)), inkRuns(en));

    for (const QImage& bar : {en, zh}) {
        const auto runs = inkRuns(bar);
        ASSERT_FALSE(runs.empty());
        EXPECT_NEAR(runs.back().second, statusRight, 2);
        for (const auto& [from, to] : runs)
            EXPECT_FALSE(from < viewEdge && viewEdge < to) << from << " " << to;
        // The app's icon, the battery, wifi, the magnifying glass and switch.2.
        for (double centre : {x0 - 115, x0 - 80, x0 - 45, x0 - 15, x0 + 16}) {
            const bool found = std::any_of(runs.begin(), runs.end(), [&](const auto& run) {
                return run.first < centre && centre < run.second &&
                       std::abs((run.first + run.second) / 2 - centre) < 3;
            });
            EXPECT_TRUE(found) << centre;
        }
        EXPECT_LT(x0 - 45, viewEdge);
        EXPECT_GT(x0 - 15 - 13.5 / 2, viewEdge);
    }
}

TEST(PromoDesktop, SymbolsStayInTheirBox)
{
    const char* names[] = {
        "square.and.pencil",     "textformat", "checklist", "switch.2", "magnifyingglass", "wifi",
        "checkmark.circle.fill", "circle"};
    // At the video's scale and at the screens' usual pixel ratios.
    for (double ratio : {1.0, 1.5, 2.0, scale}) {
        for (const char* name : names) {
            const QImage image = makeImage(40, 40, ratio, [&](Canvas& c) {
                symbol(c, name, Vec2(20, 20), 14, SymbolWeight::regular, RGBA::black);
            });
            QRect ink;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) > 0)
                        ink |= QRect(x, y, 1, 1);
                }
            }
            ASSERT_FALSE(ink.isEmpty()) << name;
            const QRectF box(ink.x() / ratio, ink.y() / ratio, ink.width() / ratio,
                             ink.height() / ratio);
            EXPECT_TRUE(QRectF(20 - 9, 20 - 9, 18, 18).contains(box)) << name << " at " << ratio;
            EXPECT_GT(box.width(), 7) << name << " at " << ratio;
        }
    }
    const QImage none = makeImage(40, 40, scale, [](Canvas& c) {
        symbol(c, "no.such.symbol", Vec2(20, 20), 14, SymbolWeight::regular, RGBA::black);
    });
    EXPECT_EQ(none, makeImage(40, 40, scale, {}));
}
