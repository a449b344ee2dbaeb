// Lamps drawn on screens of any pixel ratio: each kind, swinging and at rest, drawn by a full
// repaint, by a repaint of only its flickering layers and as a snapshot at ratios 1.25 to 3
// looks as it does at ratio 1, with images at the pixel scale the screen gives.
#include "art/gourdlet/GourdletSprites.h"
#include "dispatch/WorkPool.h"
#include "scene/OfflineSurroundings.h"
#include "scene/Pendant.h"
#include "scene/layers/LayerRenderer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

namespace {

const QSizeF view(400, 300);

PendantLook lookOf(PendantLook::Kind kind)
{
    PendantLook look;
    look.kind = kind;
    look.cord = CordStyle::jute;
    look.finish = Finish::brass;
    if (kind == PendantLook::Kind::gourdlet)
        look.gourdlet = PendantLook::Gourdlet();
    return look;
}

// A lit lamp whose images have the given pixel scale, hanging still.
struct Lamp {
    std::shared_ptr<OfflineSurroundings> world = std::make_shared<OfflineSurroundings>();
    std::unique_ptr<Pendant> p;

    Lamp(PendantLook::Kind kind, double scale)
    {
        world->time = 50;
        p = std::make_unique<Pendant>(world, lookOf(kind), view, 200, 12, true, false, false,
                                      scale);
        p->soundOn = false;
        p->setAutoHide(false);
        // Each lamp flickers in a phase of its own: a steady flame makes them comparable.
        p->setFlicker(0.0);
        if (p->sprites()) {
            // The frames about the centre are all a lamp hanging straight needs.
            QElapsedTimer wait;
            wait.start();
            auto centred = [&] {
                return p->sprites()->frames[19] && p->sprites()->frames[20] &&
                       p->sprites()->frames[21];
            };
            while (!centred() && wait.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The rest of the set is not needed: its cores go to the next lamp.
            p->teardown();
        }
    }
    // Until it rests; frames that arrive meanwhile would wake it again.
    void settle()
    {
        for (int i = 0; i < 60 && !p->isIdle(); ++i)
            run(0.5);
    }
    ~Lamp()
    {
        p->teardown();
        WorkPool::sprites().waitForIdle();
    }
    void run(double seconds)
    {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
            world->time += 1.0 / 60;
            p->step(1.0 / 60, world->time, Vec2(-500, -500), Vec2());
        }
    }
    // Takes the pose of another lamp of the kind, without a twist, and draws it.
    void pose(const Lamp& other)
    {
        world->time = other.world->time;
        p->physics().pts = other.p->physics().pts;
        p->physics().anchorY = other.p->physics().anchorY;
        p->physics().twist = 0;
        p->render(world->time);
    }
    Layer& root() const { return *p->root(); }
};

// A window's repaint: the whole view, or only `area` over what was there, on a device of the
// given pixel ratio.
void repaint(QImage& target, Layer& root, double now, const QRectF& area = QRectF())
{
    QPainter painter(&target);
    LayerRenderer::repaint(painter, root, now, area);
}

QImage device(double ratio)
{
    QImage image(int(std::ceil(view.width() * ratio - 1e-9)),
                 int(std::ceil(view.height() * ratio - 1e-9)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The picture brought back to one pixel per point: each is the mean of the device pixels it
// covers, in part or whole. Channels premultiplied, 0...255.
struct Points {
    int w = 0, h = 0;
    std::vector<double> px; // a, r, g, b per point
    double at(int x, int y, int c) const
    {
        return px[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)];
    }
};

Points toPoints(const QImage& image, double ratio)
{
    Points out;
    out.w = int(view.width());
    out.h = int(view.height());
    out.px.assign(size_t(out.w) * size_t(out.h) * 4, 0.0);
    auto spans = [ratio](int i, int limit) {
        // Device pixels [a, b) that point i covers, with the covered fraction of each.
        std::vector<std::pair<int, double>> s;
        const double lo = i * ratio, hi = (i + 1) * ratio;
        for (int d = int(std::floor(lo)); d < int(std::ceil(hi)) && d < limit; ++d) {
            const double f = std::min(hi, d + 1.0) - std::max(lo, double(d));
            if (f > 0)
                s.emplace_back(d, f / ratio);
        }
        return s;
    };
    for (int y = 0; y < out.h; ++y) {
        const auto rows = spans(y, image.height());
        for (int x = 0; x < out.w; ++x) {
            const auto cols = spans(x, image.width());
            double sum[4] = {0, 0, 0, 0};
            for (const auto& [dy, fy] : rows) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(dy));
                for (const auto& [dx, fx] : cols) {
                    const QRgb v = line[dx];
                    const double f = fx * fy;
                    sum[0] += f * qAlpha(v);
                    sum[1] += f * qRed(v);
                    sum[2] += f * qGreen(v);
                    sum[3] += f * qBlue(v);
                }
            }
            for (int c = 0; c < 4; ++c)
                out.px[(size_t(y) * size_t(out.w) + size_t(x)) * 4 + size_t(c)] = sum[c];
        }
    }
    return out;
}

// How a picture differs from the one at ratio 1: the relative change of its total alpha, how
// far the centre of its alpha moved (points), and the largest change of the alpha in one cell
// of 8 x 8 points, as a fraction of a fully covered cell. Images made at another pixel scale
// differ in their details and in where they snap to whole pixels, by half a point at most.
struct Difference {
    double coverage = 0;
    double shift = 0;
    double cell = 0;
    bool small() const { return coverage < 0.08 && shift < 1.5 && cell < 0.1; }
};

std::ostream& operator<<(std::ostream& out, const Difference& d)
{
    return out << "coverage " << d.coverage << ", shift " << d.shift << ", cell " << d.cell;
}

Difference compare(const Points& a, const Points& b)
{
    double sumA = 0, sumB = 0, ax = 0, ay = 0, bx = 0, by = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const double alphaA = a.at(x, y, 0), alphaB = b.at(x, y, 0);
            sumA += alphaA;
            sumB += alphaB;
            ax += alphaA * x;
            ay += alphaA * y;
            bx += alphaB * x;
            by += alphaB * y;
        }
    if (sumA <= 0 || sumB <= 0)
        return {1, 1e9, 1};
    Difference d;
    d.coverage = std::abs(sumB - sumA) / sumA;
    d.shift = std::hypot(bx / sumB - ax / sumA, by / sumB - ay / sumA);
    constexpr int n = 8;
    for (int cy = 0; cy < a.h; cy += n)
        for (int cx = 0; cx < a.w; cx += n) {
            double inA = 0, inB = 0;
            for (int y = cy; y < std::min(cy + n, a.h); ++y)
                for (int x = cx; x < std::min(cx + n, a.w); ++x) {
                    inA += a.at(x, y, 0);
                    inB += b.at(x, y, 0);
                }
            d.cell = std::max(d.cell, std::abs(inA - inB) / (n * n * 255.0));
        }
    return d;
}

// The largest difference of one channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            most = std::max(
                {most, std::abs(qAlpha(la[x]) - qAlpha(lb[x])), std::abs(qRed(la[x]) - qRed(lb[x])),
                 std::abs(qGreen(la[x]) - qGreen(lb[x])), std::abs(qBlue(la[x]) - qBlue(lb[x]))});
    }
    return most;
}

class PixelRatios : public testing::TestWithParam<PendantLook::Kind> {};

} // namespace

TEST_P(PixelRatios, EveryDrawingPathLooksAsAtRatioOne)
{
    const PendantLook::Kind kind = GetParam();
    // Images at the scale each screen gives: its ratio rounded up.
    Lamp one(kind, 1), two(kind, 2), three(kind, 3);
    for (Lamp* lamp : {&one, &two, &three})
        lamp->settle();
    struct Pose {
        const char* name;
        bool swinging;
    };
    for (const Pose pose : {Pose{"at rest", false}, Pose{"swinging", true}}) {
        if (pose.swinging) {
            // Woken (a settings change ends a rest) and pushed sideways a quarter of a second
            // ago.
            one.p->setAutoHide(true);
            one.p->setAutoHide(false);
            CordPhysics& c = one.p->physics();
            for (CordPhysics::Pt& pt : c.pts)
                pt.q.x = pt.p.x - 1.5 * (pt.p.y - c.topY) / 100;
            one.run(0.25);
            ASSERT_GT(std::abs(c.pts[size_t(c.cordN)].p.x - c.anchorX), 3);
        } else {
            ASSERT_TRUE(one.p->isIdle()) << one.p->debugState().toStdString();
        }
        one.pose(one);
        two.pose(one);
        three.pose(one);
        const double now = one.world->time;
        QImage atOne = device(1);
        repaint(atOne, one.root(), now);
        const Points reference = toPoints(atOne, 1);

        for (const double ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
            Lamp& lamp = ratio > 2 ? three : ratio > 1 ? two : one;
            SCOPED_TRACE(testing::Message() << pose.name << " at ratio " << ratio);
            QImage full = device(ratio);
            repaint(full, lamp.root(), now);
            const Difference d = compare(reference, toPoints(full, ratio));
            EXPECT_TRUE(d.small()) << "full repaint: " << d;

            const QImage snapshot = LayerRenderer::snapshot(lamp.root(), view, ratio, now);
            const Difference s = compare(reference, toPoints(snapshot, ratio));
            EXPECT_TRUE(s.small()) << "snapshot: " << s;

            // A lit lamp at rest repaints only what flickers; the picture is then the full
            // repaint of that moment.
            if (!pose.swinging && kind == PendantLook::Kind::gourdlet) {
                // What flickered when the picture was drawn, and what flickers now.
                const QRectF before = LayerRenderer::liveRect(lamp.root(), now);
                lamp.p->setFlicker(0.6);
                const double later = now + 0.4;
                const QRectF live = before.united(LayerRenderer::liveRect(lamp.root(), later));
                ASSERT_FALSE(live.isEmpty());
                QImage flickered = full;
                repaint(flickered, lamp.root(), later, live);
                QImage whole = device(ratio);
                repaint(whole, lamp.root(), later);
                EXPECT_LE(largestDifference(flickered, whole), 1) << "flicker repaint";

                // Drawn on a canvas of its own, as a flicker frame is sent to the window: the
                // canvas reaches only as far as the area, and what it held before is not shown.
                const QRect reach = QRectF(live.x() * ratio, live.y() * ratio, live.width() * ratio,
                                           live.height() * ratio)
                                        .toAlignedRect() &
                                    full.rect();
                QImage canvas(reach.right() + 1, reach.bottom() + 1,
                              QImage::Format_ARGB32_Premultiplied);
                canvas.fill(QColor(200, 0, 0, 200));
                canvas.setDevicePixelRatio(ratio);
                QRect drawn;
                {
                    QPainter painter(&canvas);
                    drawn = LayerRenderer::repaint(painter, lamp.root(), later, live);
                }
                ASSERT_FALSE(drawn.isEmpty());
                const QImage sent = canvas.copy(drawn), shown = flickered.copy(drawn);
                EXPECT_EQ(largestDifference(sent, shown), 0) << "flicker frame on its own";

                // Frame after frame on one canvas that remembers what each left, as a window's
                // flicker frames go: each writes only what changed, and shows what a full
                // repaint of its moment shows.
                LayerRenderer::RepaintMemory memory;
                QRectF lastLive = live;
                for (int frame = 1; frame <= 12; ++frame) {
                    const double t = later + frame / 30.0;
                    const QRectF liveNow = LayerRenderer::liveRect(lamp.root(), t);
                    {
                        QPainter painter(&canvas);
                        LayerRenderer::repaint(painter, lamp.root(), t, liveNow.united(lastLive),
                                               false, &memory);
                    }
                    lastLive = liveNow;
                    QImage expected = device(ratio);
                    repaint(expected, lamp.root(), t);
                    EXPECT_EQ(largestDifference(canvas.copy(drawn), expected.copy(drawn)), 0)
                        << "flicker frame " << frame << " over the one before";
                }
                lamp.p->setFlicker(0.0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachKind, PixelRatios,
                         testing::Values(PendantLook::Kind::gourdlet, PendantLook::Kind::bulb,
                                         PendantLook::Kind::handle),
                         [](const testing::TestParamInfo<PendantLook::Kind>& info) {
                             PendantLook look;
                             look.kind = info.param;
                             return std::string(look.kindName());
                         });
