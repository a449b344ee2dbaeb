/*
 * Renders promo frames, captions and the end card into images and checks them pixel by pixel.
 * Whole frames go through one helper that draws over a cached set of pictures for each format, so
 * a frame can be compared with the very picture it should show. Captions and end card rows are
 * drawn alone on an empty image and located by their alpha. The times probed sit just before,
 * inside or after a fade, the zoom or a bell, so changing that timing means changing the numbers
 * here.
 */
#include "tools/PromoFrame.h"

#include "art/Image.h"
#include "tools/PromoDesktop.h"

#include <gtest/gtest.h>

using namespace PromoVideo;

namespace {

// Fills each slot on first use and keeps it for the later tests; night is the marker for a filled
// slot. The slot is chosen by address, so pass an element of formats() itself: a copy of the first
// format would land in slot 1 and mix the two formats' night pictures.
const Art& artFor(const Format& format)
{
    static std::array<Art, 2> arts;
    Art& art = arts[&format == &formats()[0] ? 0 : 1];
    if (art.night.isNull()) {
        art.light = desktop(Lang::en, false);
        art.dark = desktop(Lang::en, true);
        art.night = night(format);
    }
    return art;
}

QImage frame(const Format& format, double t, double dark, const PromoMusic::Beats& beats,
             Vec2 pointer = Vec2(2230, 470))
{
    Shot shot;
    shot.dark = dark;
    shot.pointer = pointer;
    QImage canvas(int(format.size.width() * scale), int(format.size.height() * scale),
                  QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this fill anything draw leaves uncovered
    // would differ from run to run.
    canvas.fill(Qt::transparent);
    paintImage(canvas, scale,
               [&](Canvas& c) { draw(c, shot, Lang::en, format, artFor(format), beats, t); });
    return canvas;
}

// Where the picture holds anything, as a band of rows.
std::pair<int, int> inkRows(const QImage& image)
{
    // Both rows are inclusive, and an empty picture gives {-1, -1}. Even the faintest alpha
    // counts, so soft edges widen the band a little.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

int maxAlpha(const QImage& image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(image.pixel(x, y)));
    }
    return most;
}

// The largest difference of any channel of any pixel, leaving out the bottom-right corner
// where the pointer is; -1 for pictures of different sizes.
int difference(const QImage& a, const QImage& b, int corner = 120)
{
    // The -1 fails both kinds of check used below, equal to 0 and greater than 20, so a wrong size
    // can't pass as a match.
    if (a.size() != b.size())
        return -1;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // With corner 0 no x reaches a.width(), so nothing is skipped and the whole picture is
            // compared.
            if (x >= a.width() - corner && y >= a.height() - corner)
                continue;
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return most;
}

} // namespace

// Before the end zoom the frame is the screen from the format's origin at 1:1, light under
// dark at the scene's darkness.
TEST(PromoFrame, ShowsTheDesktopFromTheFormatsOrigin)
{
    const PromoMusic::Beats beats;
    for (const Format& format : formats()) {
        const Art& art = artFor(format);
        // The desktop pictures start at region.left(), so the format's origin is made relative to
        // it before scaling to pixels.
        const QRect view(int((format.origin.x - region.left()) * scale), 0,
                         int(format.size.width() * scale), int(format.size.height() * scale));
        EXPECT_EQ(difference(frame(format, 0.5, 0, beats), art.light.copy(view)), 0) << format.name;
        EXPECT_EQ(difference(frame(format, 10.5, 1, beats), art.dark.copy(view)), 0) << format.name;
        // At darkness 0.5 each channel should be the mean of both pictures. The 1.5 allows for
        // rounding: 100 over 41 gives 70.5, so 69 to 72 pass.
        const QImage half = frame(format, 0.5, 0.5, beats);
        for (QPoint p : {QPoint(30, 30), QPoint(600, 500), QPoint(900, 1000)}) {
            const QRgb l = art.light.pixel(p + view.topLeft());
            const QRgb d = art.dark.pixel(p + view.topLeft());
            const QRgb m = half.pixel(p);
            EXPECT_NEAR(qRed(m), (qRed(l) + qRed(d)) / 2.0, 1.5);
            EXPECT_NEAR(qBlue(m), (qBlue(l) + qBlue(d)) / 2.0, 1.5);
        }
    }
}

// From 11.7 s only the sky is left (no lamps in this shot), until the end card comes in.
TEST(PromoFrame, TheDesktopIsGoneAfterTheZoom)
{
    // The last four beats take 3 s here, 0.75 s each, and the first bell comes 3.5 beats after the
    // third click: 12 + 2.625 = 14.625 s. With the nominal clicks the card would already be
    // showing at 11.75 s.
    const double clicks[] = {1.65, 9, 12}; // puts the end card at 14.6 s
    const PromoMusic::Beats late(clicks);
    for (const Format& format : formats())
        EXPECT_EQ(difference(frame(format, 11.75, 1, late), artFor(format).night, 0), 0)
            << format.name;
    // Shows that the zoom is still under way at 11.2 s; otherwise the check above would also pass
    // if the desktop had vanished much earlier.
    EXPECT_GT(difference(frame(formats()[0], 11.2, 1, late), artFor(formats()[0]).night, 0), 20);
}

TEST(PromoFrame, CaptionsFadeInAndOut)
{
    const Format& format = formats()[0];
    const auto drawn = [&](double t) {
        return makeImage(format.size.width(), format.size.height(), scale,
                         [&](Canvas& c) { drawCaptions(c, Lang::en, format, t, 0); });
    };
    // The alpha is taken over the whole picture, so these checks also need each caption to be gone
    // before the next one starts.
    for (const Caption& caption : captions()) {
        EXPECT_EQ(maxAlpha(drawn(caption.t0)), 0);
        EXPECT_LT(maxAlpha(drawn(caption.t0 + 0.2)), 255);
        EXPECT_EQ(maxAlpha(drawn(caption.t0 + 0.4)), 255);
        EXPECT_EQ(maxAlpha(drawn(caption.t1)), 255);
        EXPECT_EQ(maxAlpha(drawn(caption.t1 + 0.35)), 0);
    }
    // The tall format centres its captions across the whole width.
    const Format& tall = formats()[1];
    const QImage centred = makeImage(tall.size.width(), tall.size.height(), scale,
                                     [&](Canvas& c) { drawCaptions(c, Lang::en, tall, 3, 1); });
    // The transform swaps x and y, so the rows found are really the first and last inked columns.
    const auto [left, right] = inkRows(centred.transformed(QTransform(0, 1, 1, 0, 0, 0)));
    // Centred ink gives a sum of width - 1: columns 100 to 899 of 1000 add up to 999. A shift of
    // one pixel changes the sum by 2, so about 3 pixels are tolerated.
    EXPECT_NEAR(left + right, centred.width(), 6);
    const auto [top, bottom] = inkRows(centred);
    EXPECT_GE(top, int(tall.caption.y * scale) - 3);
    EXPECT_LE(bottom,
              int((tall.caption.y + 1.22 * tall.caption.size + 1.4 * tall.caption.size) * scale));
}

// With the script's nominal clicks the rows come in at 11.58125, 11.9 and 12.21875 s.
TEST(PromoFrame, EndCardRowsComeInOnTheBells)
{
    const PromoMusic::Beats beats;
    const Format& format = formats()[0];
    const double c = format.end.title;
    const auto rows = [&](double t) {
        return inkRows(
            makeImage(format.size.width(), format.size.height(), scale,
                      [&](Canvas& canvas) { drawEndCard(canvas, Lang::en, format, beats, t); }));
    };
    // This is 1.25 ms before the first bell, so not one pixel may be drawn yet.
    EXPECT_EQ(rows(11.58).first, -1);
    const double lineTop = (format.end.y + 1.28 * c) * scale;
    const double linkTop = (format.end.y + 1.28 * c + 0.95 * c) * scale;
    // The last inked row tells how many rows have come in. At 11.9 s, exactly on the second bell,
    // its row must still be invisible; by 12.1 s it shows but ends above the link, which follows
    // after 12.21875 s.
    EXPECT_LT(rows(11.7).second, lineTop);
    EXPECT_LT(rows(11.9).second, lineTop);
    const auto withLine = rows(12.1);
    EXPECT_GT(withLine.second, lineTop);
    EXPECT_LT(withLine.second, linkTop);
    EXPECT_GT(rows(12.3).second, linkTop);
}
