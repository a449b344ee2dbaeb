/*
 * Paints one path with its fill, stroke and blurred shadow, and keeps a finished image once the
 * drawing repeats. drawContents compares a fresh Look with the one in last: a difference leads to
 * drawDirectly, a match to copying last.image. drawDirectly lays the shadow down first, then fills
 * and strokes over it. contentsRect has to enclose all of this, since the kept image is cut to it.
 */
#include "scene/layers/ShapeLayer.h"

#include "scene/layers/DevicePixels.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// An antialiased outline makes up to about five spans a row.
constexpr int antialiasedRows = 16;

// One box-blur pass of radius r along rows (horizontal) or columns, on premultiplied pixels;
// only the alpha channel when `colours` is false (a black shadow has nothing else).
void boxPass(QImage& img, int r, bool horizontal, bool colours)
{
    const int w = img.width();
    const int h = img.height();
    const int lines = horizontal ? h : w;
    const int n = horizontal ? w : h;
    const qsizetype stride = img.bytesPerLine() / 4;
    const qsizetype step = horizontal ? 1 : stride;
    auto* base = reinterpret_cast<uint32_t*>(img.bits());
    const int window = 2 * r + 1;
    // (s + window / 2) / window as a multiplication, exact for every sum of a window.
    const uint64_t inverse = (uint64_t(1) << 32) / uint64_t(window) + 1;
    // Byte 3 of a pixel is alpha. Starting there leaves the colour bytes of the result at zero,
    // which is right for black only.
    const int first = colours ? 0 : 3;
    // The line with r clear pixels on either side.
    std::vector<uint32_t> line(size_t(n + 2 * r + 1), 0u);
    for (int l = 0; l < lines; ++l) {
        uint32_t* px = horizontal ? base + l * stride : base + l;
        for (int i = 0; i < n; ++i)
            line[size_t(r + i)] = px[i * step];
        int sum[4] = {0, 0, 0, 0};
        // The first sum is the window centred on pixel 0, its left half in the padding. With r = 1
        // and pixels 30, 60 the line is 0, 30, 60, 0, 0, the sum 90 and the result 30.
        for (int i = 0; i < window; ++i)
            for (int c = first; c < 4; ++c)
                sum[c] += int((line[size_t(i)] >> (8 * c)) & 0xff);
        for (int i = 0; i < n; ++i) {
            uint32_t out = 0;
            for (int c = first; c < 4; ++c)
                out |= uint32_t((uint64_t(sum[c] + window / 2) * inverse) >> 32) << (8 * c);
            px[i * step] = out;
            // The last step reads line[n + 2r], which is why the padded line has one element more
            // than the two margins need.
            const uint32_t add = line[size_t(i + window)];
            const uint32_t sub = line[size_t(i)];
            for (int c = first; c < 4; ++c)
                sum[c] += int((add >> (8 * c)) & 0xff) - int((sub >> (8 * c)) & 0xff);
        }
    }
}

// Three box passes each way approximate a Gaussian of the given deviation in pixels.
void blur(QImage& img, double sigma, bool colours)
{
    // Solves for the box radius whose three passes add up to the variance sigma * sigma: sigma = 2
    // gives sqrt(17) / 2 - 0.5 = 1.56, so r = 2. Below about 0.87 the radius rounds to 0 and the
    // image stays sharp.
    const int r = int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0 - 0.5));
    if (r < 1)
        return;
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(img, r, true, colours);
        boxPass(img, r, false, colours);
    }
}

} // namespace

QPen ShapeLayer::pen() const
{
    QPen p(strokeColor.value_or(Qt::transparent), lineWidth);
    p.setCapStyle(lineCap);
    p.setJoinStyle(lineJoin);
    p.setMiterLimit(miterLimit);
    if (!lineDashPattern.empty() && lineWidth > 0) {
        // QPen measures dashes in pen widths.
        QList<qreal> dashes;
        for (double d : lineDashPattern)
            dashes.append(d / lineWidth);
        // An odd pattern is doubled so that dashes and gaps pair up: {4, 2, 6} at width 2 becomes
        // {2, 1, 3, 2, 1, 3}.
        if (dashes.size() % 2)
            dashes.append(dashes);
        p.setDashPattern(dashes);
        p.setDashOffset(lineDashPhase / lineWidth);
    }
    return p;
}

// The values follow the member order of Look. A new property that affects the pixels has to be
// added to both, or drawContents keeps copying an outdated image.
ShapeLayer::Look ShapeLayer::look(const QPainter& painter) const
{
    return Look{path,
                fillColor,
                strokeColor,
                lineWidth,
                lineCap,
                lineJoin,
                miterLimit,
                lineDashPattern,
                lineDashPhase,
                shadowOpacity,
                shadowRadius,
                shadowOffset,
                shadowColor,
                shadowPath,
                painter.deviceTransform(),
                painter.opacity()};
}

void ShapeLayer::drawShadow(QPainter& painter)
{
    const QTransform device = painter.deviceTransform();
    const QTransform offset = QTransform::fromTranslate(shadowOffset.x(), shadowOffset.y());
    const double scale = std::sqrt(std::abs(device.determinant()));
    const double sigma = shadowRadius * 0.5 * scale;
    // Three box passes reach 3r pixels, at most 3 sigma + 1.5, so this margin keeps the blur from
    // being cut off at the image's edge: sigma = 2 gives r = 2, a reach of 6 and a margin of 8.
    const double margin = std::ceil(3 * sigma + 2);

    QPainterPath outline = shadowPath ? *shadowPath : QPainterPath();
    if (!shadowPath) {
        if (fillColor)
            outline = path;
        if (strokeColor && lineWidth > 0) {
            QPainterPathStroker stroker(pen());
            outline = outline.united(stroker.createStroke(path));
        }
    }
    const QRectF onDevice = (offset * device).mapRect(outline.boundingRect());
    if (onDevice.isEmpty())
        return;
    const QRect area = onDevice.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    QImage img(area.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing, true);
        // Applied left to right: the shadow offset in layer coordinates, then the way to device
        // pixels, then back by the area's corner to the image's origin.
        ip.setTransform(offset * device * QTransform::fromTranslate(-area.x(), -area.y()));
        QColor c = shadowColor;
        c.setAlphaF(std::clamp(float(c.alphaF()) * shadowOpacity, 0.0f, 1.0f));
        DevicePixels::inBands(ip, img.rect(), antialiasedRows, [&] { ip.fillPath(outline, c); });
    }
    blur(img, sigma, (shadowColor.rgb() & 0xffffff) != 0);
    painter.save();
    DevicePixels::use(painter);
    painter.drawImage(area.topLeft(), img);
    painter.restore();
}

void ShapeLayer::drawDirectly(QPainter& painter)
{
    if (shadowOpacity > 0)
        drawShadow(painter);
    if (!fillColor && !(strokeColor && lineWidth > 0))
        return;
    const QRect onDevice = painter.deviceTransform().mapRect(contentsRect(0)).toAlignedRect();
    DevicePixels::inBands(painter, onDevice, antialiasedRows, [&] {
        if (fillColor)
            painter.fillPath(path, *fillColor);
        if (strokeColor && lineWidth > 0)
            painter.strokePath(path, pen());
    });
}

void ShapeLayer::drawContents(QPainter& painter, double now)
{
    if (path.isEmpty() && !shadowPath)
        return;
    Look current = look(painter);
    // A new look is drawn straight and only remembered, so a layer that changes every frame never
    // pays for an image. Assigning last also drops the picture of the old look.
    if (!(current == last.look)) {
        last = Picture{std::move(current), QRect(), QImage()};
        drawDirectly(painter);
        return;
    }
    if (last.image.isNull()) {
        // Drawn the same way twice: from now on a picture of it is copied.
        last.area = painter.deviceTransform().mapRect(contentsRect(now)).toAlignedRect();
        if (last.area.isEmpty())
            return;
        last.image = QImage(last.area.size(), QImage::Format_ARGB32_Premultiplied);
        last.image.fill(Qt::transparent);
        QPainter ip(&last.image);
        ip.setRenderHints(painter.renderHints());
        ip.setTransform(painter.deviceTransform() *
                        QTransform::fromTranslate(-last.area.x(), -last.area.y()));
        // The opacity goes into the picture here, so the copy below is made at 1; applying 0.5
        // twice would give 0.25.
        ip.setOpacity(painter.opacity());
        drawDirectly(ip);
    }
    painter.save();
    DevicePixels::use(painter);
    painter.setOpacity(1);
    painter.drawImage(last.area.topLeft(), last.image);
    painter.restore();
}

QRectF ShapeLayer::contentsRect(double /*now*/) const
{
    if (path.isEmpty() && !shadowPath)
        return {};
    // Half the line width on each side, and more once miterLimit passes 2: width 2 and limit 10
    // give 2 * 0.5 * 5 = 5.
    const double grow = (strokeColor ? lineWidth * 0.5 * std::max(1.0, miterLimit * 0.5) : 0);
    QRectF r = path.boundingRect().adjusted(-grow, -grow, grow, grow);
    if (shadowOpacity > 0) {
        QRectF s = (shadowPath ? shadowPath->boundingRect() : r).translated(shadowOffset);
        // The blur reaches three deviations (half the radius each) and two pixels past the outline.
        const double m = 1.5 * shadowRadius + 2;
        r = r.united(s.adjusted(-m, -m, m, m));
    }
    return r;
}
