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
    // Everything that decides the drawing's pixels.
    struct Look {
        QPainterPath path;
        std::optional<QColor> fillColor;
        std::optional<QColor> strokeColor;
        double lineWidth = 0;
        Qt::PenCapStyle lineCap = Qt::FlatCap;
        Qt::PenJoinStyle lineJoin = Qt::MiterJoin;
        double miterLimit = 0;
        std::vector<double> lineDashPattern;
        double lineDashPhase = 0;
        float shadowOpacity = 0;
        double shadowRadius = 0;
        QPointF shadowOffset;
        QColor shadowColor;
        std::optional<QPainterPath> shadowPath;
        QTransform device;
        double opacity = 0;
        bool operator==(const Look&) const = default;
    };

    QPen pen() const;
    Look look(const QPainter& painter) const;
    void drawShadow(QPainter& painter);
    void drawDirectly(QPainter& painter);

    // The drawing of a layer that stays as it is (a lamp at rest) is kept as a picture in the
    // device's pixels from its second drawing on, and copied from then on.
    struct Picture {
        Look look;
        QRect area;
        QImage image;
    };
    Picture last;
};
