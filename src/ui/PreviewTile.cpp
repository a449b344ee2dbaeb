/*
 * Paints either the lamp's picture or, while there is none, a spinner driven by a timer. The timer
 * runs only while the tile is visible without a picture: showing starts it, and hiding or a first
 * picture stops it. Each tick advances spinStep, from which paintEvent() works out the brightness
 * of every spoke.
 */
#include "ui/PreviewTile.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int spokes = 12;

} // namespace

PreviewTile::PreviewTile(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(side, side);
    spin.setInterval(80);
    connect(&spin, &QTimer::timeout, this, [this] {
        spinStep = (spinStep + 1) % spokes;
        update();
    });
}

void PreviewTile::setImage(const QImage& image)
{
    image_ = image;
    if (!image_.isNull())
        spin.stop();
    update();
}

QRectF PreviewTile::fitted(QSizeF picture, const QRectF& box)
{
    if (picture.isEmpty())
        return {box.center(), QSizeF()};
    // Small pictures are enlarged as well. In the tile's 96 × 96 box, which starts at 8, 8, a 60 ×
    // 120 picture becomes 48 × 96 and is drawn at 32, 8.
    const QSizeF size = picture.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
            size.height()};
}

void PreviewTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(0, 0, side, side);
    QPainterPath shape;
    shape.addRoundedRect(tile, 12, 12);
    p.fillPath(shape, QColor::fromRgbF(0.11f, 0.11f, 0.11f));

    if (!image_.isNull()) {
        const QSizeF points = QSizeF(image_.size()) / image_.devicePixelRatio();
        p.drawImage(fitted(points, tile.adjusted(inset, inset, -inset, -inset)), image_);
        return;
    }
    // A small indeterminate spinner: spokes fading behind the leading one.
    p.translate(tile.center());
    for (int i = 0; i < spokes; ++i) {
        // Steps since this spoke was the leading one; adding `spokes` keeps the remainder from
        // going negative. At spinStep 2, spoke 2 has age 0 and spoke 3 has age 11.
        const int age = (spinStep - i + spokes) % spokes;
        QColor c = Qt::white;
        // Age 0 gives 0.9 and age 1 gives 0.83; age 11 would give 0.13 and is raised to 0.15.
        c.setAlphaF(std::max(0.15, 0.9 - 0.07 * age));
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.save();
        p.rotate(360.0 * i / spokes);
        p.drawLine(QPointF(0, -4), QPointF(0, -7.5));
        p.restore();
    }
}

void PreviewTile::showEvent(QShowEvent*)
{
    if (image_.isNull())
        spin.start();
}

void PreviewTile::hideEvent(QHideEvent*)
{
    spin.stop();
}
