/*
 * Makes the "colour" picture by cutting one area out of the poster, grading a copy of it through a
 * lookup table and setting the copy to the left of the plain crop. Both panels start from the same
 * sRGB pixels, so the table is the only difference between them.
 */
#include "tools/BlogColour.h"

#include "art/Canvas.h"
#include "art/Image.h"
#include "art/Math.h"
#include "art/Paths.h"
#include "tools/BlogArt.h"

#include <QPainterPath>

#include <cmath>

namespace BlogColour {

Table table(double gamma)
{
    Table t{};
    for (int i = 0; i < 256; ++i) {
        // The power is taken as a linear value and then encoded. At gamma 1.6, byte 128 becomes
        // 0.332, encodes to 0.611 and is stored as 156; 0 and 255 map to themselves.
        const double x = std::pow(i / 255.0, gamma);
        const double encoded = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
        t[size_t(i)] = std::uint8_t(clamp(255 * encoded + 0.5, 0.0, 255.0));
    }
    return t;
}

QImage grade(const QImage& image, const Table& t)
{
    // Straight colour, so a half-transparent pixel is graded as the colour it shows.
    QImage straight = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < straight.height(); ++y) {
        uchar* px = straight.scanLine(y);
        // The format stores red, green, blue and alpha as four bytes in that order; the fourth is
        // skipped, so alpha stays.
        for (int x = 0; x < straight.width(); ++x, px += 4) {
            px[0] = t[px[0]];
            px[1] = t[px[1]];
            px[2] = t[px[2]];
        }
    }
    QImage graded = straight.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    graded.setColorSpace(sRGB());
    return graded;
}

} // namespace BlogColour

namespace BlogArt {

QRect posterCrop(QSize poster)
{
    // The intersection trims the area to the poster: one of 600 x 400 pixels yields 330 x 400
    // starting at x = 270.
    return QRect(270, 0, 790, 440) & QRect(QPoint(0, 0), poster);
}

QImage colour(const QImage& poster, double gamma)
{
    const QRect crop = posterCrop(poster.size());
    if (crop.isEmpty())
        return {};
    QImage source = poster;
    // Must come before the pixels are tagged below, since setColorSpace() relabels without
    // converting. A poster with no colour space is taken to be sRGB already.
    if (source.colorSpace().isValid() && source.colorSpace() != sRGB())
        source.convertToColorSpace(sRGB());
    QImage plain = source.copy(crop).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    plain.setColorSpace(sRGB());
    const QImage graded = BlogColour::grade(plain, BlogColour::table(gamma));

    constexpr double panel = 334;
    // Keeps the crop's proportions: the full 790 x 440 gives a picture about 186 points high. The
    // panels cover 0 to 334 and 346 to 680, with a gap of 12 between them.
    const double H = crop.height() * panel / crop.width();
    return makeImage(W, H, sc, [&](Canvas& ctx) {
        const std::pair<double, const QImage*> panels[] = {{0, &graded}, {346, &plain}};
        for (const auto& [x, image] : panels) {
            const QRectF rect(x, 0, panel, H);
            ctx.save();
            ctx.clip(roundedRect(rect, 6));
            ctx.draw(*image, rect);
            ctx.restore();
        }
    });
}

} // namespace BlogArt
