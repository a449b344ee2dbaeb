// Glow layers: the radial gradient a canvas draws, computed at the device's pixels, only where
// it shows.
#include "scene/layers/GlowLayer.h"
#include "art/Canvas.h"
#include "art/Image.h"
#include "scene/layers/LayerRenderer.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <tuple>

namespace {

// The lamps' glows: one colour fading out by its alpha.
Gradient glowGradient()
{
    const RGBA c(1, 0.62, 0.22);
    return gradient({{0.0, c.alpha(0.48)},
                     {0.1, c.alpha(0.38)},
                     {0.25, c.alpha(0.2)},
                     {0.45, c.alpha(0.07)},
                     {0.7, c.alpha(0.018)},
                     {1.0, c.alpha(0)}});
}

struct Scene {
    Layer::Ptr root = Layer::make();
    GlowLayer::Ptr glow = GlowLayer::make();
    Layer::Ptr picture = Layer::make();
};

// A glow of 100 points centred at (60, 70) in a view of 160 x 140, and beside it the picture a
// canvas draws of the same gradient, as the same layer with an image for contents.
Scene scene(const Gradient& g, double scale, float opacity)
{
    Scene s;
    s.root->setFrame(QRectF(0, 0, 160, 140));
    for (const Layer::Ptr& l : {Layer::Ptr(s.glow), s.picture}) {
        l->bounds = QRectF(0, 0, 100, 100);
        l->position = QPointF(60, 70);
        l->opacity = opacity;
    }
    s.glow->setGradient(g);
    s.picture->setContents(
        makeImage(100, 100, scale, [&](Canvas& c) { c.radial(g, Vec2(50, 50), 50); }));
    return s;
}

QImage draw(Layer& root, const Layer::Ptr& only, double scale)
{
    auto holder = Layer::make();
    holder->setFrame(root.frame());
    holder->addSublayer(only);
    return LayerRenderer::snapshot(*holder, QSizeF(160, 140), scale, 0);
}

} // namespace

TEST(GlowLayers, DrawTheGradientACanvasDrawsWithinALevel)
{
    for (const double scale : {1.0, 1.5, 2.0, 3.0}) {
        for (const float opacity : {1.0f, 0.55f}) {
            Scene s = scene(glowGradient(), scale, opacity);
            const QImage glow = draw(*s.root, s.glow, scale);
            const QImage picture = draw(*s.root, s.picture, scale);
            ASSERT_EQ(glow.size(), picture.size());
            int most = 0;
            for (int y = 0; y < glow.height(); ++y)
                for (int x = 0; x < glow.width(); ++x) {
                    const QRgb a = glow.pixel(x, y), b = picture.pixel(x, y);
                    most = std::max({most, std::abs(qAlpha(a) - qAlpha(b)),
                                     std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qBlue(a) - qBlue(b))});
                }
            EXPECT_LE(most, 2) << "scale " << scale << ", opacity " << opacity;
        }
    }
}

TEST(GlowLayers, DrawOnlyWhereTheirAlphaShows)
{
    Scene s = scene(glowGradient(), 2, 1);
    // The last stops fade from 0.018 to 0 between 0.7 and 1: below half a level from about
    // 0.96 of the radius on.
    const QRectF shown = s.glow->contentsRect(0);
    EXPECT_NEAR(shown.width(), 100 * 0.96, 1);
    EXPECT_EQ(shown.center(), QPointF(50, 50));
    const QImage glow = draw(*s.root, s.glow, 2);
    for (int y = 0; y < glow.height(); ++y)
        for (int x = 0; x < glow.width(); ++x) {
            if (qAlpha(glow.pixel(x, y)) == 0)
                continue;
            const double d = std::hypot((x + 0.5) / 2 - 60, (y + 0.5) / 2 - 70);
            ASSERT_LT(d, 48.5) << x << ", " << y;
        }
}

TEST(GlowLayers, FollowTheirScaleAndClip)
{
    // Scaled to 0.94 and clipped to the lower half: half the alpha of the whole glow, times the
    // scale squared.
    auto alpha = [](const QImage& image) {
        long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return double(sum);
    };
    Scene whole = scene(glowGradient(), 2, 1);
    const double full = alpha(draw(*whole.root, whole.glow, 2));

    Scene s = scene(glowGradient(), 2, 1);
    s.glow->transform = QTransform::fromScale(0.94, 0.94);
    auto clip = Layer::make();
    clip->masksToBounds = true;
    clip->setFrame(QRectF(0, 70, 160, 70));
    clip->bounds.moveTo(0, 70);
    clip->addSublayer(s.glow);
    const QImage glow = LayerRenderer::snapshot(*clip, QSizeF(160, 140), 2, 0);
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < glow.width(); ++x)
            ASSERT_EQ(qAlpha(glow.pixel(x, y)), 0) << x << ", " << y;
    EXPECT_NEAR(alpha(glow) / (full * 0.94 * 0.94 / 2), 1, 0.01);
}

TEST(GlowLayers, AGradientOfSeveralColoursIsLeftToThePainter)
{
    const Gradient g =
        gradient({{0.0, RGBA(1, 0, 0, 0.8)}, {0.5, RGBA(0, 0, 1, 0.4)}, {1.0, RGBA(0, 0, 1, 0)}});
    Scene s = scene(g, 2, 1);
    const QImage glow = draw(*s.root, s.glow, 2);
    const QImage picture = draw(*s.root, s.picture, 2);
    const QRgb centre = glow.pixel(120, 140);
    EXPECT_GT(qRed(centre), 150);
    EXPECT_LT(qBlue(centre), 40);
    EXPECT_NEAR(qAlpha(glow.pixel(120, 190)), qAlpha(picture.pixel(120, 190)), 3);
}

TEST(GlowLayers, WrittenStraightIntoAnImageAsThePainterCopiesThem)
{
    // A repaint of part of an image writes the glow's rows straight into it; under a clip of two
    // rectangles the painter copies them. Both give the same pixels, and none outside the part.
    for (const double scale : {1.0, 1.5, 2.0}) {
        Scene s = scene(glowGradient(), scale, 0.8f);
        s.glow->transform = QTransform::fromScale(0.97, 0.97);
        auto holder = Layer::make();
        holder->setFrame(s.root->frame());
        holder->addSublayer(s.glow);
        const QRectF part(20, 15, 90, 100);
        QImage images[2];
        for (int i = 0; i < 2; ++i) {
            QImage& image = images[i];
            image = QImage(int(std::ceil(160 * scale)), int(std::ceil(140 * scale)),
                           QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0, 0, 200, 200));
            image.setDevicePixelRatio(scale);
            QPainter p(&image);
            if (i == 1)
                p.setClipRegion(QRegion(0, 0, 160, 60) + QRegion(0, 60, 160, 80));
            LayerRenderer::repaint(p, *holder, 0, part);
        }
        EXPECT_TRUE(images[0] == images[1]) << "scale " << scale;
        QImage untouched(1, 1, QImage::Format_ARGB32_Premultiplied);
        untouched.fill(QColor(0, 0, 200, 200));
        EXPECT_EQ(images[0].pixel(0, 0), untouched.pixel(0, 0));
        EXPECT_GT(qAlpha(images[0].pixel(int(60 * scale), int(70 * scale))), 50);
    }
}

TEST(GlowLayers, RepaintsThatRememberWhatIsClearLookAsRepaintsOverNothing)
{
    // Frame after frame on one image, the glow growing and shrinking with its opacity and
    // scale and a picture moving in and out of it: pixels the last frame left clear are not
    // cleared again, and each frame shows what a repaint over nothing shows.
    const std::tuple<float, double, double> frames[] = {
        {1.0f, 1.0, 150}, {0.3f, 0.94, 120}, {0.9f, 0.97, 20}, {0.05f, 1.0, 95},
        {0.6f, 0.94, 130}, {1.0f, 1.0, 40},  {0.2f, 0.96, 150}, {0.7f, 0.99, 60},
    };
    for (const double scale : {1.0, 1.5, 2.0}) {
        Scene s = scene(glowGradient(), scale, 1);
        auto holder = Layer::make();
        holder->setFrame(s.root->frame());
        holder->addSublayer(s.glow);
        holder->addSublayer(s.picture);
        s.picture->bounds = QRectF(0, 0, 24, 24);
        const auto image = [&] {
            QImage i(int(std::ceil(160 * scale)), int(std::ceil(140 * scale)),
                     QImage::Format_ARGB32_Premultiplied);
            i.fill(Qt::transparent);
            i.setDevicePixelRatio(scale);
            return i;
        };
        QImage kept = image();
        LayerRenderer::RepaintMemory memory;
        int n = 0;
        for (const auto& [opacity, size, x] : frames) {
            s.glow->opacity = opacity;
            s.glow->transform = QTransform::fromScale(size, size);
            s.picture->position = QPointF(x, 30);
            const QRectF area(0, 0, 160, 140);
            {
                QPainter p(&kept);
                LayerRenderer::repaint(p, *holder, 0, area, false, &memory);
            }
            QImage fresh = image();
            {
                QPainter p(&fresh);
                LayerRenderer::repaint(p, *holder, 0, area);
            }
            EXPECT_TRUE(kept == fresh) << "scale " << scale << ", frame " << n;
            ++n;
        }
    }
}
