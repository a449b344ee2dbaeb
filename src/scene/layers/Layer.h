// A node of the scene's layer tree: geometry (position, bounds with origin, anchor point,
// affine transform), opacity multiplied down the tree, an optional contents image resized into
// the bounds, clipping of sublayers, and keyframe animations evaluated when the tree is drawn.
// LayerRenderer draws a tree; subclasses (ShapeLayer, EmitterLayer) draw other contents.
#pragma once

#include "scene/layers/KeyframeAnimation.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class Layer {
public:
    using Ptr = std::shared_ptr<Layer>;

    enum class Gravity { resize, center };

    static Ptr make() { return std::make_shared<Layer>(); }
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Where the anchor point lies in the superlayer's coordinates.
    QPointF position;
    // The layer's own coordinate space: its origin is the coordinate of the top-left corner.
    QRectF bounds;
    // The point of the bounds, as fractions of its size, that sits at `position` and about
    // which `transform` turns and scales.
    QPointF anchorPoint{0.5, 0.5};
    QTransform transform;
    float opacity = 1;
    bool hidden = false;
    QImage contents;
    // Stores the image in the format the painter draws fastest (premultiplied ARGB32).
    void setContents(const QImage& image);
    Gravity contentsGravity = Gravity::resize;
    // While the layer is turned, its contents and sublayers are first drawn upright into one
    // picture that is then turned as a whole: one filtered pass instead of one per sublayer.
    // The layer's own opacity then applies to the group.
    bool rasterizeWhenTurned = false;
    // The picture of the last such drawing, reused as a buffer.
    QImage rasterBuffer;
    // Clips the sublayers (not the layer's own contents, which fit the bounds anyway).
    bool masksToBounds = false;

    // The bounds placed in the superlayer ignoring `transform`.
    QRectF frame() const;
    void setFrame(const QRectF& f);

    void addSublayer(const Ptr& layer);
    void removeFromSuperlayer();
    const std::vector<Ptr>& sublayers() const { return sublayers_; }
    Layer* superlayer() const { return superlayer_; }

    // Adding under a key that is in use replaces that animation.
    void addAnimation(const std::string& key, KeyframeAnimation animation);
    void removeAnimation(const std::string& key);
    const KeyframeAnimation* animation(const std::string& key) const;
    bool hasAnimations() const { return !animations_.empty(); }

    float presentationOpacity(double now) const;
    QTransform presentationTransform(double now) const;
    // Maps the layer's coordinates into its superlayer's as shown at `now`.
    QTransform toSuperlayer(double now) const;

    // The layer's own contents, drawn in its coordinates before its sublayers.
    virtual void drawContents(QPainter& painter, double now);
    // What drawContents may touch, in the layer's coordinates (empty when it draws nothing).
    virtual QRectF contentsRect(double now) const;
    // Whether drawContents puts down one picture, none of it over another part of itself, so
    // that drawn over nothing it may as well replace what is there.
    virtual bool drawsOnePicture() const { return true; }
    // The device pixels that drawContents, replacing (the painter's composition mode is
    // Source) with the painter as it is, sets whole, whatever they held, touching no others;
    // empty when it cannot say. A repaint need not clear them first.
    virtual QRect replacedPixels(QPainter& /*painter*/, double /*now*/) const { return {}; }
    // Frames per second this layer needs while nothing else changes (running animations,
    // live particles); 0 when it is still.
    virtual double liveRate(double now) const;
    // Brings time-driven state (particles) up to `now`; called before each drawing.
    virtual void advance(double /*now*/) {}

private:
    // The part of `contents` that is not fully transparent, in image pixels, so drawing skips
    // the empty margins of large canvases (sprite frames, twine).
    QRect opaqueArea() const;

    Layer* superlayer_ = nullptr;
    // The contents as last drawn upright at another size, in whole device pixels, copied pixel
    // for pixel while they are drawn there again (the painter's own scaled drawing is several
    // times slower).
    QImage resampled;
    qint64 resampledKey = 0;
    QRect resampledFrom;
    QRectF resampledWithin;
    QPainter::RenderHints resampledHints;

    mutable qint64 opaqueKey = 0;
    mutable QRect opaque;
    std::vector<Ptr> sublayers_;
    std::vector<std::pair<std::string, KeyframeAnimation>> animations_;
};
