// The layer engine's geometry, opacity and drawing rules, checked on rendered pixels.
#include "scene/layers/EmitterLayer.h"
#include "scene/layers/GlowLayer.h"
#include "scene/layers/LayerRenderer.h"
#include "scene/layers/ShapeLayer.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

namespace {

// Tests pass a few pixels of one colour and let the layer stretch them over its frame, so the
// frame, not the image size, sets the painted area.
QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

int alphaAt(const QImage& img, int x, int y)
{
    return qAlpha(img.pixel(x, y));
}

// The smallest rectangle of pixels with any alpha.
QRect opaqueArea(const QImage& img)
{
    // A null rectangle united with a pixel is that pixel, so the search needs no first-hit case.
    // An image without any alpha leaves it null, which equals the QRect() some tests compare
    // against.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

} // namespace

TEST(LayerGeometry, AnchorPointPlacesTheBoundsAroundThePosition)
{
    auto l = Layer::make();
    l->bounds = QRectF(0, 0, 20, 10);
    l->position = QPointF(50, 40);
    // The frame's corner is the position less the anchor's share of the size. With the default
    // anchor in the middle that is 50 - 0.5 * 20 = 40 and 40 - 0.5 * 10 = 35.
    EXPECT_EQ(l->frame(), QRectF(40, 35, 20, 10));
    // Changing the anchor leaves the position alone and moves the frame instead: with no share of
    // the height taken off, the top is now at 40.
    l->anchorPoint = QPointF(0.5, 0);
    EXPECT_EQ(l->frame(), QRectF(40, 40, 20, 10));
    // Setting the frame goes the other way. It keeps the anchor and solves for the position: 5 +
    // 0.5 * 8 = 9 across and 6 + 0 * 4 = 6 down.
    l->setFrame(QRectF(5, 6, 8, 4));
    EXPECT_EQ(l->position, QPointF(9, 6));
    EXPECT_EQ(l->bounds.size(), QSizeF(8, 4));
}

TEST(LayerGeometry, BoundsOriginShiftsTheSublayerSpace)
{
    // A container whose bounds begin at (0, 30) shows its sublayers in the same coordinates
    // as its superlayer when it is placed at y 30.
    auto root = Layer::make();
    root->setFrame(QRectF(0, 0, 100, 100));
    auto clip = Layer::make();
    clip->masksToBounds = true;
    clip->setFrame(QRectF(0, 30, 100, 70));
    // This comes after setFrame, which gives the bounds their size; moveTo changes their origin
    // and keeps the 100 by 70.
    clip->bounds.moveTo(0, 30);
    root->addSublayer(clip);
    auto dot = Layer::make();
    dot->contents = solid(4, 4, Qt::red);
    dot->setFrame(QRectF(10, 20, 10, 20)); // half above the clip line
    clip->addSublayer(dot);

    const QImage img = LayerRenderer::snapshot(*root, QSizeF(100, 100), 1, 0);
    // The dot spans y 20 to 40 and the mask starts at 30, so the lower 10 rows are left.
    // paintedRect has to apply the same mask without drawing anything.
    EXPECT_EQ(opaqueArea(img), QRect(10, 30, 10, 10));
    EXPECT_EQ(LayerRenderer::paintedRect(*root, 0), QRectF(10, 30, 10, 10));
}

TEST(LayerRendering, SnapshotSizeIsRoundedUpAtThePixelScale)
{
    auto root = Layer::make();
    // 10.2 * 2 = 20.4 pixels becomes 21, so no part of the last column is cut off, while 5 * 2 =
    // 10 is exact and must not grow.
    const QImage img = LayerRenderer::snapshot(*root, QSizeF(10.2, 5), 2, 0);
    EXPECT_EQ(img.size(), QSize(21, 10));
    EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    // A layer without contents paints nothing, so the snapshot has to start out fully transparent.
    EXPECT_EQ(opaqueArea(img), QRect());
}

TEST(LayerRendering, MovingALayerMovesItsPixels)
{
    auto root = Layer::make();
    root->setFrame(QRectF(0, 0, 60, 40));
    auto box = Layer::make();
    box->contents = solid(8, 8, Qt::blue);
    box->setFrame(QRectF(5, 5, 10, 10));
    root->addSublayer(box);
    // Snapshots are measured in pixels and frames in layer units. At scale 2 the frame (5, 5, 10,
    // 10) covers pixels (10, 10, 20, 20), and the move by (20, 7) shows as (40, 14).
    const QRect before = opaqueArea(LayerRenderer::snapshot(*root, QSizeF(60, 40), 2, 0));
    box->position += QPointF(20, 7);
    const QRect after = opaqueArea(LayerRenderer::snapshot(*root, QSizeF(60, 40), 2, 0));
    EXPECT_EQ(before, QRect(10, 10, 20, 20));
    EXPECT_EQ(after, before.translated(40, 14));
}

TEST(LayerRendering, OpacityMultipliesDownTheTreeAndHiddenHidesTheSubtree)
{
    auto root = Layer::make();
    root->setFrame(QRectF(0, 0, 10, 10));
    auto parent = Layer::make();
    parent->setFrame(QRectF(0, 0, 10, 10));
    parent->opacity = 0.5f;
    root->addSublayer(parent);
    auto child = Layer::make();
    child->contents = solid(2, 2, Qt::white);
    child->setFrame(QRectF(0, 0, 10, 10));
    child->opacity = 0.5f;
    parent->addSublayer(child);

    QImage img = LayerRenderer::snapshot(*root, QSizeF(10, 10), 1, 0);
    // 0.5 * 0.5 * 255 = 63.75. The tolerance of 1 leaves room for rounding at each step of the
    // multiplication.
    EXPECT_NEAR(alphaAt(img, 5, 5), 64, 1);

    // The flag is set on the parent alone. The child, which holds the picture, is not hidden
    // itself, so its disappearance shows that the whole subtree is skipped, in drawing and in
    // paintedRect.
    parent->hidden = true;
    img = LayerRenderer::snapshot(*root, QSizeF(10, 10), 1, 0);
    EXPECT_EQ(alphaAt(img, 5, 5), 0);
    EXPECT_TRUE(LayerRenderer::paintedRect(*root, 0).isNull());
}

TEST(LayerRendering, TransformTurnsAboutTheAnchorPoint)
{
    auto root = Layer::make();
    auto bar = Layer::make();
    bar->contents = solid(2, 2, Qt::green);
    bar->bounds = QRectF(0, 0, 4, 20);
    bar->anchorPoint = QPointF(0.5, 0); // hangs from its top middle
    bar->position = QPointF(30, 10);
    bar->transform = QTransform().rotate(-90); // y-down: the bar now points to the right
    root->addSublayer(bar);
    // Measured from the anchor, the bar spans x -2 to 2 and y 0 to 20. The turn maps (x, y) to (y,
    // -x), giving x 0 to 20 and y -2 to 2, and adding the position (30, 10) gives 30 to 50 and 8
    // to 12.
    const QRectF r = LayerRenderer::paintedRect(*root, 0);
    EXPECT_NEAR(r.left(), 30, 1e-9);
    EXPECT_NEAR(r.right(), 50, 1e-9);
    EXPECT_NEAR(r.top(), 8, 1e-9);
    EXPECT_NEAR(r.bottom(), 12, 1e-9);
}

TEST(KeyframeAnimations, LoopFromTheirBeginTimeAndOverrideTheModelValue)
{
    KeyframeAnimation a;
    a.keyPath = "opacity";
    // The values are spread evenly over the duration: 0 at the start, 1 after one second, 0 again
    // after two, with straight lines between them.
    a.values = {0, 1, 0};
    a.duration = 2;
    a.beginTime = 10;
    a.repeatForever = true;
    // Before its begin time an animation has no value at all, which differs from having its first
    // value: the layer then shows its own property.
    EXPECT_FALSE(a.valueAt(9.9));
    EXPECT_DOUBLE_EQ(*a.valueAt(10), 0);
    EXPECT_DOUBLE_EQ(*a.valueAt(10.5), 0.5);
    EXPECT_DOUBLE_EQ(*a.valueAt(11), 1);
    // 3.5 s after the start is 1.5 s into the second round, halfway down from 1 to 0.
    EXPECT_DOUBLE_EQ(*a.valueAt(13.5), 0.5);

    auto l = Layer::make();
    l->opacity = 0.3f;
    l->addAnimation("flicker", a);
    EXPECT_FLOAT_EQ(l->presentationOpacity(11), 1);
    // The animation is attached but has not begun at 5, so the layer's own opacity shows. Adding
    // it never wrote to that property, and so 0.3 is back after the removal below as well.
    EXPECT_FLOAT_EQ(l->presentationOpacity(5), 0.3f);
    // A running animation asks for 15 updates a second; without one the rate is 0 and nothing
    // needs redrawing.
    EXPECT_EQ(l->liveRate(11), 15);
    l->removeAnimation("flicker");
    EXPECT_FLOAT_EQ(l->presentationOpacity(11), 0.3f);
    EXPECT_EQ(l->liveRate(11), 0);

    KeyframeAnimation once = a;
    once.repeatForever = false;
    // Without repeating, the animation ends at 10 + 2 = 12. Because it is not removed on
    // completion it still gives its last value at 20, yet it no longer counts as running, so a
    // held value causes no redraws.
    once.removedOnCompletion = false;
    EXPECT_DOUBLE_EQ(*once.valueAt(20), 0);
    EXPECT_FALSE(once.runningAt(20));
}

TEST(KeyframeAnimations, ScaleKeepsTheTurnOfTheTransform)
{
    auto l = Layer::make();
    l->transform = QTransform().rotate(30).scale(2, 2);
    KeyframeAnimation a;
    a.keyPath = "transform.scale";
    // Equal values keep the scale constant, so the moment chosen below does not matter.
    a.values = {0.5, 0.5};
    a.duration = 1;
    a.repeatForever = true;
    l->addAnimation("flicker-scale", a);
    const QTransform t = l->presentationTransform(0.25);
    // The length of the matrix's first row is the scale and its angle is the turn. The animated
    // 0.5 replaces the transform's own factor of 2 (multiplying would give 1), and the 30 degrees,
    // pi / 6, must survive.
    EXPECT_NEAR(std::hypot(t.m11(), t.m12()), 0.5, 1e-12);
    EXPECT_NEAR(std::atan2(t.m12(), t.m11()), M_PI / 6, 1e-12);
}

TEST(LayerRendering, LiveRectCoversOnlyAnimatedSubtrees)
{
    auto root = Layer::make();
    auto still = Layer::make();
    still->contents = solid(2, 2, Qt::white);
    still->setFrame(QRectF(0, 0, 10, 10));
    auto wrap = Layer::make();
    wrap->setFrame(QRectF(50, 50, 4, 4));
    auto inner = Layer::make();
    inner->contents = solid(2, 2, Qt::white);
    // Within wrap, whose corner is at (50, 50), this reaches from 42 to 62 on both axes. It sticks
    // out of wrap's own 4 by 4 area, so a live area taken from wrap's frame would be too small.
    inner->setFrame(QRectF(-8, -8, 20, 20));
    wrap->addSublayer(inner);
    root->addSublayer(still);
    root->addSublayer(wrap);
    // Both subtrees have pictures to draw, but without an animation nothing is live.
    EXPECT_TRUE(LayerRenderer::liveRect(*root, 0).isNull());
    EXPECT_EQ(LayerRenderer::liveRate(*root, 0), 0);

    KeyframeAnimation a;
    a.keyPath = "opacity";
    a.values = {0, 1};
    a.duration = 1;
    a.repeatForever = true;
    // The animation sits on wrap, which has no picture of its own; the area it makes live is that
    // of its sublayer. The still layer at the origin must not widen it.
    wrap->addAnimation("flicker", a);
    // At its begin time the animated opacity is 0, yet its area counts.
    EXPECT_EQ(LayerRenderer::liveRect(*root, 0), QRectF(42, 42, 20, 20));
    EXPECT_EQ(LayerRenderer::liveRate(*root, 0), 15);
}

TEST(ShapeLayers, StrokeDashAndShadowDrawWhereThePathIs)
{
    auto root = Layer::make();
    auto line = ShapeLayer::make();
    QPainterPath p;
    p.moveTo(10, 10);
    p.lineTo(10, 50);
    line->path = p;
    line->fillColor.reset();
    line->strokeColor = QColor(Qt::black);
    line->lineWidth = 4;
    root->addSublayer(line);

    QImage img = LayerRenderer::snapshot(*root, QSizeF(40, 60), 1, 0);
    // A stroke 4 wide around x 10 covers 8 to 12, so this pixel lies fully inside it, and x 20
    // lies well outside.
    EXPECT_EQ(alphaAt(img, 10, 30), 255);
    EXPECT_EQ(alphaAt(img, 20, 30), 0);

    line->lineDashPattern = {4, 4};
    img = LayerRenderer::snapshot(*root, QSizeF(40, 60), 1, 0);
    int gaps = 0;
    for (int y = 11; y < 49; ++y)
        gaps += alphaAt(img, 10, y) == 0;
    // Dashes and gaps of equal length leave about half of the 38 rows clear. The bound of 12 is
    // loose, so it does not depend on where exactly the dashes begin.
    EXPECT_GT(gaps, 12);

    // The dashes go first, so that the shadow is cast by an unbroken line.
    line->lineDashPattern.clear();
    line->shadowOpacity = 0.5f;
    line->shadowRadius = 2;
    line->shadowOffset = QPointF(6, 0);
    img = LayerRenderer::snapshot(*root, QSizeF(40, 60), 1, 0);
    // The shifted outline covers x 14 to 18, clear of the stroke itself, so this pixel shows
    // shadow alone. Half opacity allows about 128 at most, and the blur lowers that.
    const int shadow = alphaAt(img, 16, 30);
    EXPECT_GT(shadow, 40);
    EXPECT_LT(shadow, 140);
    EXPECT_GT(alphaAt(img, 19, 30), 0); // blurred past the offset outline
    EXPECT_EQ(alphaAt(img, 30, 30), 0);
}

TEST(EmitterLayers, ParticlesRiseFadeAndExpire)
{
    auto smoke = EmitterLayer::make();
    EmitterCell cell;
    cell.contents = solid(4, 4, Qt::gray);
    cell.birthRate = 40;
    cell.lifetime = 1;
    cell.velocity = 20;
    cell.emissionLongitude = -M_PI / 2;
    cell.alphaSpeed = -0.5;
    smoke->cells.push_back(cell);
    smoke->emitterPosition = QPointF(50, 50);
    // The emitter's rate scales the rates of its cells, so 0 stops new particles without touching
    // the cell.
    smoke->birthRate = 0;
    // advance takes points in time, not steps. This first call sets the clock from which the next
    // ones measure.
    smoke->advance(0);
    smoke->advance(0.5);
    EXPECT_EQ(smoke->liveParticles(), 0u);

    smoke->birthRate = 1;
    smoke->advance(0.75);
    // From 0.5 to 0.75 at 40 a second makes 10 particles; one more or less may come from the
    // fraction left over. The half second with the rate at 0 must not be made up for here.
    EXPECT_NEAR(double(smoke->liveParticles()), 10, 1);
    // With births stopped, the youngest particle at 1.0 is at least 0.25 s old and has risen 0.25
    // * 20 = 5 units, y pointing down. Were births still going on, new ones would sit at the
    // emitter and spoil the check on the bottom edge.
    smoke->birthRate = 0;
    smoke->advance(1.0);
    const QRectF r = smoke->contentsRect(1.0);
    EXPECT_LT(r.bottom(), 50); // every particle has risen
    EXPECT_GT(smoke->liveRate(1.0), 0);
    // The last birth was at 0.75 at the latest and a life lasts 1 s, so every particle is over by
    // 1.75. The fade takes off only half the opacity in that time, so it is age that ends them.
    smoke->advance(2.5);
    EXPECT_EQ(smoke->liveParticles(), 0u);
    EXPECT_EQ(smoke->liveRate(2.5), 0);
}

TEST(LayerRendering, TurnedGroupsDrawAsTheirSublayersWould)
{
    // Drawn as one turned picture or layer by layer, a group of opaque-edged pictures gives
    // the same pixels up to rounding.
    auto build = [](bool rasterize) {
        auto root = Layer::make();
        auto group = Layer::make();
        group->bounds = QRectF(0, 0, 40, 60);
        group->anchorPoint = QPointF(0.5, 0);
        group->position = QPointF(50, 10);
        group->transform = QTransform().rotate(20);
        // This flag is the one difference between the two trees.
        group->rasterizeWhenTurned = rasterize;
        root->addSublayer(group);
        auto a = Layer::make();
        a->contents = solid(8, 8, QColor(200, 40, 40));
        a->setFrame(QRectF(5, 5, 30, 30));
        // The sublayers overlap at x 10 to 30 and y 25 to 35, and the lower one is translucent, so
        // a wrong order or an opacity applied twice would show in the colours.
        a->opacity = 0.6f;
        auto b = Layer::make();
        b->contents = solid(8, 8, QColor(40, 40, 200));
        b->setFrame(QRectF(10, 25, 20, 30));
        group->addSublayer(a);
        group->addSublayer(b);
        return root;
    };
    const QImage plain = LayerRenderer::snapshot(*build(false), QSizeF(100, 80), 2, 0);
    const QImage grouped = LayerRenderer::snapshot(*build(true), QSizeF(100, 80), 2, 0);
    int worst = 0;
    long differing = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb u = plain.pixel(x, y);
            const QRgb v = grouped.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                          std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
            worst = std::max(worst, d);
            // A pixel counts once, by its most different channel, and differences up to 8 pass as
            // rounding.
            differing += d > 8;
        }
    // Two empty pictures would also agree, so this makes sure that the group was drawn.
    EXPECT_GT(opaqueArea(grouped).width(), 60);
    // Edges are filtered once instead of twice: a thin seam may differ, the inside may not.
    EXPECT_LT(differing, 200);
}

TEST(LayerRendering, ARepaintOverOldPixelsLooksAsDrawingOverNothing)
{
    // Pictures that overlap, with opacities, a glow beneath them and a stroke between them: a
    // repaint of the whole view or of a part over leftovers gives the pixels of the tree drawn
    // over a transparent picture.
    auto root = Layer::make();
    root->setFrame(QRectF(0, 0, 80, 60));
    auto glow = GlowLayer::make();
    // The glow is translucent throughout, so anything left beneath it would tint the result.
    glow->setGradient(gradient({{0, RGBA(1, 0.7, 0.3, 0.5)}, {1, RGBA(1, 0.7, 0.3, 0)}}));
    glow->setFrame(QRectF(5, 0, 60, 60));
    auto under = Layer::make();
    under->contents = solid(8, 8, QColor(200, 40, 40, 200));
    // The fractional corner puts the picture's edges between pixels, where partly covered pixels
    // would show old colour if they were blended onto leftovers.
    under->setFrame(QRectF(20.3, 10.6, 30, 30));
    under->opacity = 0.7f;
    auto line = ShapeLayer::make();
    QPainterPath p;
    p.moveTo(10, 30);
    p.lineTo(70, 30);
    line->path = p;
    line->fillColor.reset();
    line->strokeColor = QColor(20, 20, 20);
    line->lineWidth = 3;
    auto over = Layer::make();
    over->contents = solid(8, 8, QColor(40, 40, 200));
    over->setFrame(QRectF(35, 20, 20, 30));
    // Sublayers are painted in the order they are added, the first at the bottom. The casts give
    // the braced list a single element type.
    for (const Layer::Ptr& l : {Layer::Ptr(glow), under, Layer::Ptr(line), over})
        root->addSublayer(l);

    for (const double ratio : {1.0, 1.5, 2.0}) {
        QImage expected(int(80 * ratio), int(60 * ratio), QImage::Format_ARGB32_Premultiplied);
        // With the ratio set on the image, painters work in layer units, and the same coordinates
        // serve at 1, 1.5 and 2.
        expected.setDevicePixelRatio(ratio);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            LayerRenderer::render(painter, *root, 0);
        }
        // A null area stands for the whole view. The other one starts at fractions: at ratio 1.5
        // its corner falls at pixel (18.75, 12.375), so its border cuts through pixels.
        for (const QRectF area : {QRectF(), QRectF(12.5, 8.25, 40, 30)}) {
            // Leftovers in the area, the right pixels outside it.
            QImage shown = expected.copy();
            {
                QPainter painter(&shown);
                // Source mode replaces the pixels, alpha included, so the leftovers are the plain
                // green whatever was there before. Normal blending has to be back before the
                // repaint.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.fillRect(area.isNull() ? QRectF(0, 0, 80, 60) : area,
                                 QColor(0, 120, 0, 180));
                painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                LayerRenderer::repaint(painter, *root, 0, area);
            }
            int worst = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb u = shown.pixel(x, y), v = expected.pixel(x, y);
                    worst = std::max(
                        {worst, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                         std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
                }
            // Rounding may shift a channel by 1. Leftover green would differ by far more wherever
            // the tree is transparent or translucent.
            EXPECT_LE(worst, 1) << "ratio " << ratio << (area.isNull() ? ", whole view" : ", part");
        }
    }
}
