// A soft round glow: a radial gradient filling the circle inside the layer's bounds, computed
// afresh at the device's own pixels each time it is drawn, so no picture of it is resampled
// when it is scaled or moved, and drawn only where its alpha shows. A gradient of one colour
// whose alpha alone changes (every glow of the lamps) takes a fast exact path; any other is
// left to the painter.
#pragma once

#include "art/Gradient.h"
#include "scene/layers/Layer.h"

#include <QImage>

#include <cstdint>
#include <vector>

class GlowLayer : public Layer {
public:
    using Ptr = std::shared_ptr<GlowLayer>;
    static Ptr make() { return std::make_shared<GlowLayer>(); }

    // Stops from the centre (0) to the circle's edge (1); beyond it the last stop's colour.
    void setGradient(const Gradient& gradient);
    const Gradient& gradient() const { return gradient_; }

    void drawContents(QPainter& painter, double now) override;
    QRectF contentsRect(double now) const override;
    QRect replacedPixels(QPainter& painter, double now) const override;

private:
    // How a drawing with the painter as it is goes: the painter's own gradient fill, nothing,
    // or rows of the glow over `area` (device pixels), written straight into the image when it
    // is one the rows may go to.
    struct Plan {
        bool withPainter = false;
        double opacity = 0;
        int cx = 0, cy = 0, r = 0;
        double radius = 0, reach = 0;
        QRect area;
        QImage* straight = nullptr;
    };
    Plan plan(QPainter& painter) const;
    // The largest fraction of the radius at which the glow shows at full opacity.
    double visibleRadius(double opacity) const;
    void drawWithPainter(QPainter& painter) const;

    Gradient gradient_;
    // The one colour of the gradient (straight, not premultiplied), and where its stops lie and
    // their alphas.
    bool oneColour = false;
    QRgb colour = 0;
    std::vector<double> at;
    std::vector<double> alphas;
    // Reused from drawing to drawing: strips of rows below and above the centre.
    QImage below;
    QImage above;
    // The premultiplied colour of each level of squared distance, for the drawing at hand.
    std::vector<QRgb> levels;
    std::vector<QRgb> row;
};
