#include "scene/layers/Layer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

Layer::~Layer()
{
    for (auto& sub : sublayers_)
        sub->superlayer_ = nullptr;
}

void Layer::setContents(const QImage& image)
{
    contents = image.format() == QImage::Format_ARGB32_Premultiplied || image.isNull()
                   ? image
                   : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QRectF Layer::frame() const
{
    const QSizeF size = bounds.size();
    return QRectF(position.x() - anchorPoint.x() * size.width(),
                  position.y() - anchorPoint.y() * size.height(), size.width(), size.height());
}

void Layer::setFrame(const QRectF& f)
{
    bounds.setSize(f.size());
    position = QPointF(f.x() + anchorPoint.x() * f.width(), f.y() + anchorPoint.y() * f.height());
}

void Layer::addSublayer(const Ptr& layer)
{
    if (!layer || layer.get() == this)
        return;
    const Ptr keep = layer;
    keep->removeFromSuperlayer();
    keep->superlayer_ = this;
    sublayers_.push_back(keep);
}

void Layer::removeFromSuperlayer()
{
    if (!superlayer_)
        return;
    auto& list = superlayer_->sublayers_;
    superlayer_ = nullptr;
    list.erase(
        std::remove_if(list.begin(), list.end(), [this](const Ptr& p) { return p.get() == this; }),
        list.end());
}

void Layer::addAnimation(const std::string& key, KeyframeAnimation animation)
{
    for (auto& [k, a] : animations_) {
        if (k == key) {
            a = std::move(animation);
            return;
        }
    }
    animations_.emplace_back(key, std::move(animation));
}

void Layer::removeAnimation(const std::string& key)
{
    animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                     [&](const auto& e) { return e.first == key; }),
                      animations_.end());
}

const KeyframeAnimation* Layer::animation(const std::string& key) const
{
    for (const auto& [k, a] : animations_)
        if (k == key)
            return &a;
    return nullptr;
}

float Layer::presentationOpacity(double now) const
{
    float value = opacity;
    for (const auto& [k, a] : animations_)
        if (a.keyPath == "opacity")
            if (auto v = a.valueAt(now))
                value = float(*v);
    return value;
}

QTransform Layer::presentationTransform(double now) const
{
    QTransform t = transform;
    for (const auto& [k, a] : animations_) {
        if (a.keyPath != "transform.scale")
            continue;
        if (auto v = a.valueAt(now)) {
            // Replace the scale of a rotation-and-uniform-scale transform, keeping its turn.
            const double current = std::hypot(t.m11(), t.m12());
            const double f = current > 1e-12 ? *v / current : 0;
            if (current > 1e-12)
                t = QTransform(t.m11() * f, t.m12() * f, t.m21() * f, t.m22() * f, 0, 0);
            else
                t = QTransform::fromScale(*v, *v);
        }
    }
    return t;
}

QTransform Layer::toSuperlayer(double now) const
{
    const QPointF anchor(bounds.x() + anchorPoint.x() * bounds.width(),
                         bounds.y() + anchorPoint.y() * bounds.height());
    const QTransform t = presentationTransform(now);
    // Layer point -> relative to the anchor -> transformed -> placed at `position`.
    return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * t *
           QTransform::fromTranslate(position.x(), position.y());
}

void Layer::drawContents(QPainter& painter, double /*now*/)
{
    if (contents.isNull() || bounds.isEmpty())
        return;
    if (contentsGravity == Gravity::resize) {
        painter.drawImage(bounds, contents);
        return;
    }
    const double dpr = contents.devicePixelRatio();
    const QSizeF size(contents.width() / dpr, contents.height() / dpr);
    const QRectF target(bounds.center().x() - size.width() / 2,
                        bounds.center().y() - size.height() / 2, size.width(), size.height());
    painter.drawImage(target, contents);
}

QRectF Layer::contentsRect(double /*now*/) const
{
    if (contents.isNull() || bounds.isEmpty())
        return {};
    if (contentsGravity == Gravity::resize)
        return bounds;
    const double dpr = contents.devicePixelRatio();
    const QSizeF size(contents.width() / dpr, contents.height() / dpr);
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2,
                  size.width(), size.height());
}

double Layer::liveRate(double now) const
{
    double rate = 0;
    for (const auto& [k, a] : animations_)
        if (a.runningAt(now))
            rate = std::max(rate, a.preferredFps);
    return rate;
}
