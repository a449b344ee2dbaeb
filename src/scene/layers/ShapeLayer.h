// A layer that fills and strokes a path in its own coordinates, with an optional soft shadow
// whose outline can be given separately (the shadow path).
#pragma once

#include "scene/layers/Layer.h"

#include <QColor>
#include <QPainterPath>

#include <optional>
#include <vector>

class ShapeLayer : public Layer {
public:
    using Ptr = std::shared_ptr<ShapeLayer>;
    static Ptr make() { return std::make_shared<ShapeLayer>(); }

    QPainterPath path;
    // No colour: no fill, or no stroke.
    std::optional<QColor> fillColor = QColor(Qt::black);
    std::optional<QColor> strokeColor;
    double lineWidth = 1;
    Qt::PenCapStyle lineCap = Qt::FlatCap;
    Qt::PenJoinStyle lineJoin = Qt::MiterJoin;
    double miterLimit = 10;
    // Alternating dash and gap lengths in points; empty draws a solid line.
    std::vector<double> lineDashPattern;
    double lineDashPhase = 0;

    float shadowOpacity = 0;
    // Blur radius in points.
    double shadowRadius = 3;
    // In the layer's y-down coordinates.
    QPointF shadowOffset{0, 3};
    QColor shadowColor = Qt::black;
    // The shadow's outline; absent, the shadow follows the path as filled and stroked.
    std::optional<QPainterPath> shadowPath;

    void drawContents(QPainter& painter, double now) override;
    QRectF contentsRect(double now) const override;
    bool drawsOnePicture() const override { return false; }

private:
    QPen pen() const;
    void drawShadow(QPainter& painter);

    // The last blurred shadow, reused while the outline and the device transform stay the same
    // (a lamp at rest).
    struct ShadowCache {
        QPainterPath outline;
        QTransform device;
        QPointF offset;
        double radius = 0;
        float opacity = 0;
        QColor color;
        QRect area;
        QImage image;
    };
    ShadowCache cache;
};
