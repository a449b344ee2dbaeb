/*
 * Allocates premultiplied RGBA bitmaps, lets a callback paint on them, blurs them and saves them.
 * makeImage clears a new bitmap and hands it to paintImage, which sets up the painter and the
 * point scale before calling back. gaussianBlur widens the bytes to floats, has blurPlane filter
 * them in place and rounds the result back to bytes. The blur's row loops run through
 * parallelRows, and each row writes only its own output, so rows need no locking.
 */
#include "art/Image.h"

#include "art/Blur.h"
#include "art/Canvas.h"
#include "dispatch/Dispatch.h"

#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Rounds up so that a partly covered pixel is still there: 18.2 points at scale 2 make 36.4, hence
// 37 pixels.
int pixelCount(double points, double scale)
{
    const double pixels = std::ceil(points * scale);
    if (!(pixels >= 1))
        return 1; // zero, negative and NaN sizes
    // Converting a double beyond the int range is undefined, so huge and infinite sizes stop at
    // INT_MAX.
    return pixels >= INT_MAX ? INT_MAX : static_cast<int>(pixels);
}

// Sigma must be above 0, which blurPlane checks first. Dividing by the sum makes the weights total
// 1, so flat areas keep their value. Sigma 1.5 gives radius ceil(4.5) = 5 and 11 weights.
std::vector<float> gaussianKernel(double sigma)
{
    const int radius = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<float> weights(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int k = -radius; k <= radius; ++k)
        sum += std::exp(-(k * k) / (2.0 * sigma * sigma));
    for (int k = -radius; k <= radius; ++k)
        weights[static_cast<std::size_t>(k + radius)] =
            static_cast<float>(std::exp(-(k * k) / (2.0 * sigma * sigma)) / sum);
    return weights;
}

} // namespace

const QColorSpace& sRGB()
{
    static const QColorSpace space(QColorSpace::SRgb);
    return space;
}

QImage makeImage(double w, double h, double scale, const std::function<void(Canvas&)>& draw)
{
    QImage image(pixelCount(w, scale), pixelCount(h, scale), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return image;
    image.setColorSpace(sRGB());
    // A new QImage has undefined pixels, and drawing blends with what is there.
    image.fill(Qt::transparent);
    paintImage(image, scale, draw);
    return image;
}

void paintImage(QImage& image, double scale, const std::function<void(Canvas&)>& draw)
{
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    Canvas canvas(painter);
    if (draw)
        draw(canvas);
}

// The plane holds w * h * channels floats. The first pass filters along rows into a second buffer
// and the next filters down columns back into the plane, so neither reads values it has already
// overwritten. Taps beyond an edge are skipped without rescaling the other weights, which makes
// them count as zero.
void blurPlane(std::vector<float>& plane, int w, int h, int channels, double sigma)
{
    if (!(sigma > 0) || w <= 0 || h <= 0)
        return;
    const std::vector<float> weights = gaussianKernel(sigma);
    const int radius = static_cast<int>(weights.size() / 2);
    const std::size_t stride = static_cast<std::size_t>(w) * channels;
    std::vector<float> across(plane.size());

    // Both passes add the taps in the same order for every pixel, so results do not depend on
    // how rows are spread over threads; the loops run along rows so they vectorise.
    parallelRows(h, [&](int y) {
        const float* in = plane.data() + y * stride;
        float* out = across.data() + y * stride;
        std::fill(out, out + stride, 0.0f);
        for (int k = -radius; k <= radius; ++k) {
            const float weight = weights[static_cast<std::size_t>(k + radius)];
            // Only columns whose source x + k lies in the row take part. With w = 10, k = -3 gives
            // x from 3 up to 10 and k = 3 gives x from 0 up to 7, ends excluded.
            const int x0 = std::max(0, -k);
            const int x1 = std::min(w, w - k);
            if (x1 <= x0)
                continue;
            const float* src = in + static_cast<std::size_t>(x0 + k) * channels;
            float* dst = out + static_cast<std::size_t>(x0) * channels;
            const std::size_t n = static_cast<std::size_t>(x1 - x0) * channels;
            for (std::size_t i = 0; i < n; ++i)
                dst[i] += weight * src[i];
        }
    });

    parallelRows(h, [&](int y) {
        float* out = plane.data() + y * stride;
        std::fill(out, out + stride, 0.0f);
        // Limits the taps to existing rows: with radius 5 and h = 100, row 2 uses k from -2 to 5.
        const int k0 = std::max(-radius, -y);
        const int k1 = std::min(radius, h - 1 - y);
        for (int k = k0; k <= k1; ++k) {
            const float weight = weights[static_cast<std::size_t>(k + radius)];
            const float* in = across.data() + (y + k) * stride;
            for (std::size_t i = 0; i < stride; ++i)
                out[i] += weight * in[i];
        }
    });
}

QImage gaussianBlur(const QImage& image, double sigmaPixels)
{
    // Premultiplied colours are already weighted by alpha, so transparent pixels bleed no colour
    // into their neighbours.
    QImage source = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (!(sigmaPixels > 0) || source.isNull())
        return source;
    const int w = source.width();
    const int h = source.height();
    std::vector<float> plane(static_cast<std::size_t>(w) * h * 4);
    parallelRows(h, [&](int y) {
        const uchar* row = source.constScanLine(y);
        float* out = plane.data() + static_cast<std::size_t>(y) * w * 4;
        for (int i = 0; i < w * 4; ++i)
            out[i] = row[i];
    });
    blurPlane(plane, w, h, 4, sigmaPixels);

    QImage result(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (result.isNull())
        return result;
    result.setColorSpace(source.colorSpace());
    parallelRows(h, [&](int y) {
        uchar* row = result.scanLine(y);
        const float* in = plane.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const auto byte = [](float v) {
                // Adding a half before truncating rounds to nearest: 127.6 becomes 128, and 255
                // stays 255.
                return static_cast<uchar>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
            };
            const uchar a = byte(in[x * 4 + 3]);
            // Rounding must not leave a colour brighter than its coverage.
            row[x * 4 + 0] = std::min(byte(in[x * 4 + 0]), a);
            row[x * 4 + 1] = std::min(byte(in[x * 4 + 1]), a);
            row[x * 4 + 2] = std::min(byte(in[x * 4 + 2]), a);
            row[x * 4 + 3] = a;
        }
    });
    return result;
}

void savePNG(const QImage& image, const QString& path)
{
    if (image.isNull())
        return;
    // Data goes to a temporary file that takes the target's place on commit, so a failed encode
    // keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (image.save(&file, "PNG"))
        file.commit();
    else
        file.cancelWriting();
}
