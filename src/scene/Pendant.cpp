#include "scene/Pendant.h"

#include "art/Math.h"
#include "art/Paths.h"
#include "art/fixtures/BulbGeo.h"
#include "art/fixtures/FixtureArt.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "art/gourdlet/GourdletSprites.h"
#include "model/StructureText.h"
#include "platform/x11/PointerButtons.h"
#include "scene/Overlay.h"
#include "scene/SceneView.h"
#include "scene/layers/MediaTime.h"
#include "scene/systemui/SystemUI.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainterPathStroker>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double canopyH = FixtureArt::canopyH;

// A soft glow image resampled once to the lamp's pixel scale, so each frame draws it near its
// own size without filtering.
QImage atScale(const QImage& image, double width, double height, double s)
{
    return image.scaled(int(std::lround(width * s)), int(std::lround(height * s)),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QTransform rotation(double a)
{
    return QTransform().rotateRadians(a);
}

QRectF grown(const QRectF& r, double d)
{
    return r.adjusted(-d, -d, d, d);
}

bool contains(const QRectF& r, Vec2 p)
{
    return p.x >= r.left() && p.x <= r.right() && p.y >= r.top() && p.y <= r.bottom();
}

void logLine(const QString& line)
{
    qInfo("%s", qPrintable(line));
}

} // namespace

Pendant::Pendant(const PendantLook& lookIn, QSizeF viewSize, double anchorX, double topY, bool lit,
                 bool ceilingVisible, bool tucked, std::optional<double> scale,
                 std::function<double()> clockIn)
    : look(lookIn.clampedToSettings())
    , clock(clockIn ? std::move(clockIn) : std::function<double()>(mediaTime))
    , ceilingVisible(ceilingVisible)
    , anchorX(anchorX)
    , topY(topY)
    , lit_(lit)
    , hidden_(tucked)
{
    // 1. Defaults.
    k = look.kind == PendantLook::Kind::bulb ? look.bulbScale : 1;
    double s = scale ? *scale : menuBarScreenScale();
    if (!std::isfinite(s) || s <= 0)
        s = menuBarScreenScale();
    s = clamp(s, 1.0, 8.0);
    litAmt = lit ? 1 : 0;
    handleGeo = HandleGeo::of(HandleShape::ring);
    root_->setFrame(QRectF(0, 0, viewSize.width(), viewSize.height()));
    flickerEpoch = clock() - QRandomGenerator::global()->bounded(24.0);

    // 2. Cord particles.
    cordN = std::max(int(look.cordLen / 4.5), 6);
    cordSeg = look.cordLen / cordN;
    pts.resize(size_t(cordN) + 1);
    pts[0] = Pt{Vec2(anchorX, topY), Vec2(anchorX, topY), 0};
    for (int i = 1; i <= cordN; ++i) {
        const Vec2 p(anchorX, topY + cordSeg * i);
        pts[size_t(i)] = Pt{p, p, 1 / 0.12};
    }

    // 3. Halo wrappers.
    haloIgnite->addSublayer(halo);
    haloWrap->addSublayer(haloIgnite);
    root_->addSublayer(haloWrap);

    // 4. By kind.
    switch (look.kind) {
    case PendantLook::Kind::bulb: {
        hang = BulbGeo::glassCenterOffset().len() * k;
        pts.back().w = 2;
        const Vec2 b = pts.back().p + Vec2(0, hang);
        pts.push_back(Pt{b, b, 0.4});
        bodyI = int(pts.size()) - 1;
        halo->setContents(atScale(FixtureArt::bulbHalo(), 300 * k, 300 * k, s));
        halo->smoothScaling = false;
        halo->bounds = QRectF(0, 0, 300 * k, 300 * k);
        const QRectF frame(0, 0, BulbGeo::W * k, BulbGeo::H * k);
        auto make = [&](const QImage& img) {
            auto l = Layer::make();
            l->setContents(img);
            l->setFrame(frame);
            body->addSublayer(l);
            return l;
        };
        Glass g;
        g.base = make(FixtureArt::glassBase(k, s));
        g.inner = make(FixtureArt::innerGlow(k, s));
        g.filOff = make(FixtureArt::filament(false, k, s));
        g.filOn = make(FixtureArt::filament(true, k, s));
        g.hi = make(FixtureArt::highlights(k, s));
        g.socket = make(FixtureArt::socket(look.finish, k, s));
        glass = g;
        body->bounds = frame;
        body->anchorPoint = QPointF(BulbGeo::pivot.x / BulbGeo::W, BulbGeo::pivot.y / BulbGeo::H);
        break;
    }
    case PendantLook::Kind::handle:
        knobI = cordN;
        pts.back().w = 10.0 / 7.0;
        handleGeo = HandleGeo::of(look.handle);
        knob->setContents(FixtureArt::handle(look.handle, look.finish, s));
        break;
    case PendantLook::Kind::gourdlet: {
        const PendantLook::Gourdlet g = look.gourdlet.value_or(PendantLook::Gourdlet());
        sprites = std::make_unique<GourdletSprites>(g.seed, g.carve, g.skin, g.theme, g.size, s);
        spriteLayout = sprites->layout;
        hang = spriteLayout.center.y - spriteLayout.pivot.y;
        gourdletR = g.size * 0.5;
        pts.back().w = 5.0 / 3.0;
        const Vec2 b = pts.back().p + Vec2(0, hang);
        pts.push_back(Pt{b, b, 0.25});
        bodyI = int(pts.size()) - 1;
        halo->setContents(
            atScale(GourdletRenderer::halo(g.size, g.theme), 4.2 * g.size, 4.2 * g.size, s));
        halo->smoothScaling = false;
        halo->bounds = QRectF(0, 0, 4.2 * g.size, 4.2 * g.size);
        const QRectF frame(0, 0, spriteLayout.w, spriteLayout.h);
        hotIgnite->setFrame(frame);
        hotFlicker->setFrame(frame);
        hotIgnite->addSublayer(hotFlicker);
        for (int i = 0; i < 6; ++i) {
            auto l = Layer::make();
            l->setFrame(frame);
            bodyLayers.push_back(l);
        }
        for (int i = 0; i < 4; ++i)
            body->addSublayer(bodyLayers[size_t(i)]);
        body->addSublayer(hotIgnite);
        hotFlicker->addSublayer(bodyLayers[4]);
        hotFlicker->addSublayer(bodyLayers[5]);
        auto twine = Layer::make();
        twine->setContents(GourdletRenderer::twine(sprites->model, g.size, look.cord, s));
        twine->setFrame(frame);
        body->addSublayer(twine);
        body->bounds = frame;
        body->anchorPoint =
            QPointF(spriteLayout.pivot.x / spriteLayout.w, spriteLayout.pivot.y / spriteLayout.h);
        break;
    }
    }

    // 5. Cord layers.
    const RGBA base = look.cord.base();
    const RGBA braid = look.cord.braid();
    cord->fillColor.reset();
    cord->strokeColor =
        QColor::fromRgbF(float(base.r), float(base.g), float(base.b), float(base.a));
    cord->lineWidth = look.cord.width();
    cord->lineCap = Qt::RoundCap;
    cord->lineJoin = Qt::RoundJoin;
    cord->shadowOpacity = 0.45f;
    cord->shadowRadius = 1.2;
    cord->shadowOffset = QPointF(0, 1);
    cord->shadowColor = Qt::black;
    cordBraid->fillColor.reset();
    cordBraid->strokeColor =
        QColor::fromRgbF(float(braid.r), float(braid.g), float(braid.b), float(braid.a));
    cordBraid->lineWidth = 0.45 * look.cord.width();
    cordBraid->lineDashPattern = look.cord == CordStyle::candy ? std::vector<double>{2.2, 2.2}
                                                               : std::vector<double>{1.6, 1.4};
    body->rasterizeWhenTurned = true;
    root_->addSublayer(cord);
    root_->addSublayer(cordBraid);
    if (look.kind != PendantLook::Kind::handle)
        root_->addSublayer(body);
    if (look.kind == PendantLook::Kind::handle) {
        knob->bounds = QRectF(0, 0, handleGeo.w, handleGeo.h);
        knob->anchorPoint =
            QPointF(handleGeo.pivot.x / handleGeo.w, handleGeo.pivot.y / handleGeo.h);
        root_->addSublayer(knob);
    }

    // 6. Ember.
    ember->setContents(FixtureArt::ember(look.emberColor()));
    ember->bounds = QRectF(0, 0, FixtureArt::emberW, FixtureArt::emberH);
    ember->anchorPoint = QPointF(0.5, 0);
    ember->opacity = 0;
    emberWrap->position = QPointF(anchorX, topY - 2);
    emberWrap->addSublayer(ember);
    root_->addSublayer(emberWrap);

    // 7. Canopy.
    canopy->setContents(FixtureArt::canopy(look.finish, s));
    canopy->bounds = QRectF(0, 0, FixtureArt::canopyW, canopyH + 4);
    canopy->anchorPoint = QPointF(0.5, 0);
    canopy->position = QPointF(anchorX, topY - 2);
    root_->addSublayer(canopy);

    // 8. Pilot light of the handle.
    if (look.kind == PendantLook::Kind::handle) {
        pilotImages = PilotImages{FixtureArt::pilot(false, s), FixtureArt::pilot(true, s)};
        pilot->bounds = QRectF(0, 0, 14, 14);
        pilot->position = QPointF(anchorX, topY + canopyH * 0.5);
        pilot->setContents(lit ? pilotImages->on : pilotImages->off);
        root_->addSublayer(pilot);
    }

    // 9. Smoke.
    EmitterCell puff;
    puff.contents =
        GourdletRenderer::smokePuff().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    puff.birthRate = 40;
    puff.lifetime = 1.6;
    puff.lifetimeRange = 0.5;
    puff.velocity = 22;
    puff.velocityRange = 8;
    puff.emissionLongitude = -M_PI / 2;
    puff.emissionRange = 0.35;
    puff.yAcceleration = -14;
    puff.scale = 0.35;
    puff.scaleRange = 0.1;
    puff.scaleSpeed = 0.45;
    puff.alphaSpeed = -0.55;
    puff.spin = 0.4;
    puff.spinRange = 1;
    smoke->cells.push_back(puff);
    smoke->birthRate = 0;
    root_->addSublayer(smoke);

    // 10. Starting pose: pulled up out of sight.
    anchorY = hiddenTarget();
    for (size_t i = 0; i < pts.size(); ++i) {
        pts[i].p.y += anchorY - topY;
        if (i >= 1)
            pts[i].p.x += (i % 2) ? -0.3 : 0.3;
        pts[i].q = pts[i].p;
    }

    // 11.
    lastNear = clock();

    // 12. Clip container: nothing of the lamp shows above topY - 2.
    auto clip = Layer::make();
    clip->masksToBounds = true;
    clip->setFrame(QRectF(0, topY - 2, viewSize.width(), viewSize.height() - (topY - 2)));
    clip->bounds.moveTo(0, topY - 2);
    const std::vector<Layer::Ptr> children = root_->sublayers();
    for (const auto& child : children)
        clip->addSublayer(child);
    root_->addSublayer(clip);

    cordPoints.reserve(pts.size() + 1);
    for (auto& l : {cord, cordBraid})
        l->path.reserve(int(pts.size()) * 3 + 2);

    // The layers take the starting pose before any frame, for a host that shows them at once.
    render(clock());
    redraw = true;

    if (sprites) {
        // The lamp owns its sprite set, whose end drops every delivery still queued: the
        // callback never outlives the lamp.
        sprites->onFrame = [this](int i) {
            // Converted once on arrival to the format the painter draws fastest.
            if (auto& f = sprites->frames[size_t(i)]) {
                for (QImage* img : {&f->unlit, &f->lit, &f->hot})
                    if (img->format() != QImage::Format_ARGB32_Premultiplied)
                        *img = img->convertToFormat(QImage::Format_ARGB32_Premultiplied);
            }
            shownPair = {-1, -1};
            clearRest();
            if (wake)
                wake();
        };
    }
}

Pendant::~Pendant()
{
    if (sprites)
        sprites->onFrame = nullptr;
}

void Pendant::teardown()
{
    if (sprites)
        sprites->cancel();
}

// Geometry.

double Pendant::extent() const
{
    const double cordLength = cordN * cordSeg;
    switch (look.kind) {
    case PendantLook::Kind::gourdlet:
        return cordLength + hang + gourdletR * 0.75;
    case PendantLook::Kind::bulb:
        return cordLength + hang + BulbGeo::r * k + 2;
    case PendantLook::Kind::handle:
        return cordLength + handleGeo.h;
    }
    return cordLength;
}

QRectF Pendant::bounds() const
{
    double b = 0;
    double below = 0;
    switch (look.kind) {
    case PendantLook::Kind::bulb:
        b = BulbGeo::r * k + 30;
        below = BulbGeo::r * k + 2;
        break;
    case PendantLook::Kind::handle:
        b = handleGeo.w * 0.5 + 16;
        below = handleGeo.h;
        break;
    case PendantLook::Kind::gourdlet:
        b = gourdletR + 16;
        below = gourdletR * 0.8;
        break;
    }
    double left = anchorX - b;
    double right = anchorX + b;
    double bottom = -1e300;
    for (const Pt& pt : pts) {
        left = std::min(left, pt.p.x - 0.6 * b);
        right = std::max(right, pt.p.x + 0.6 * b);
        bottom = std::max(bottom, pt.p.y);
    }
    bottom += below;
    return QRectF(left, topY, right - left, std::max(0.0, bottom - topY));
}

double Pendant::bodyAngle() const
{
    if (bodyI < 0)
        return 0;
    const Vec2 d = pts[size_t(bodyI)].p - pts[size_t(cordN)].p;
    return std::atan2(-d.x, d.y);
}

Vec2 Pendant::glassCenter() const
{
    return pts[size_t(cordN)].p + (BulbGeo::glassCenterOffset() * k).rotated(bodyAngle());
}

Vec2 Pendant::smokeOrigin() const
{
    return pts[size_t(cordN)].p + Vec2(0, hang * 0.25).rotated(bodyAngle());
}

Vec2 Pendant::debugGrabPoint() const
{
    if (bodyI >= 0)
        return pts[size_t(bodyI)].p;
    return pts[size_t(knobI)].p + handleGeo.grab;
}

bool Pendant::spritesReady() const
{
    return !sprites || sprites->ready();
}

QString Pendant::debugState() const
{
    const Vec2 p = pts[size_t(cordN)].p;
    return "anchorY=" + StructureText::part(anchorY) + " hidden=" + (hidden_ ? "true" : "false") +
           " suppressed=" + (suppressed ? "true" : "false") + " P=(" + StructureText::part(p.x) + ", " +
           StructureText::part(p.y) + ") angle=" + StructureText::part(bodyAngle()) + " lit=" + (lit_ ? "true" : "false");
}

QString Pendant::debugFlicker() const
{
    const double t = clock();
    const QTransform scale = haloWrap->presentationTransform(t);
    return QString::asprintf(
        "flame=%.3f halo=%.3f scale=%.3f ember=%.3f", double(hotFlicker->presentationOpacity(t)),
        double(haloWrap->presentationOpacity(t)), std::hypot(scale.m11(), scale.m12()),
        double(emberWrap->presentationOpacity(t)));
}

// Rest state and settings.

void Pendant::clearRest()
{
    resting = false;
    stillSince.reset();
    lastMotion = 1;
}

void Pendant::setHidden(bool hide)
{
    if (hide == hidden_)
        return;
    hidden_ = hide;
    clearRest();
    if (wake)
        wake();
    if (onVisibility)
        onVisibility(hidden_);
    if (SceneView::profiling())
        logLine(QString::asprintf("profile %s: %s", look.kindName(),
                                  hidden_ ? "tucked away" : "coming down"));
}

void Pendant::setAutoHide(bool on)
{
    if (on == autoHide_)
        return;
    autoHide_ = on;
    clearRest();
    if (wake)
        wake();
}

void Pendant::setGlow(double amount)
{
    if (amount == glow_)
        return;
    glow_ = amount;
    clearRest();
    if (wake)
        wake();
}

void Pendant::setHideDelay(double seconds)
{
    if (seconds == hideDelay_)
        return;
    hideDelay_ = seconds;
    clearRest();
    if (wake)
        wake();
}

QRectF Pendant::attentionZone() const
{
    const QRectF box(anchorX - 40, topY - 14, 80, canopyH + 40);
    if (hidden_)
        return box;
    return box.united(grown(bounds(), 24));
}

std::optional<double> Pendant::nextDeadline() const
{
    if (autoHide_ && !hidden_ && dragI < 0)
        return lastNear + hideDelay_;
    return std::nullopt;
}

bool Pendant::takeRedraw()
{
    const bool r = redraw;
    redraw = false;
    return r;
}

// Stepping.

void Pendant::step(double dt, double nowIn, Vec2 mouse, Vec2 /*mouseVel*/)
{
    now = nowIn;
    frameDt = dt;
    visibility(now, mouse);
    if (resting)
        return;

    const double target = hidden_ ? hiddenTarget() : topY;
    anchorV += dt * ((target - anchorY) * 70 - anchorV * 12);
    anchorY += dt * anchorV;
    const double ride = dt * anchorV;
    if (ride != 0 && dragI < 0) {
        for (size_t i = 1; i < pts.size(); ++i) {
            pts[i].p.y += ride;
            pts[i].q.y += ride;
        }
    }

    if (!hidden_ && wasHidden) {
        for (int i = 0; i <= cordN; ++i)
            pts[size_t(i)].p = Vec2(anchorX, anchorY + cordSeg * i);
        if (bodyI >= 0)
            pts[size_t(bodyI)].p = pts[size_t(cordN)].p + Vec2(0, hang);
        for (Pt& pt : pts)
            pt.q = pt.p;
        twist = 0;
        twistV = 0;
        pts[size_t(bodyI >= 0 ? bodyI : knobI)].q.x += 0.12;
    }
    wasHidden = hidden_;

    if (dragI < 0)
        pullOut += std::min(22 * dt, 1.0) * (0 - pullOut);
    const double latchTarget = (look.kind == PendantLook::Kind::handle && lit_) ? latchDrop : 0;
    latch += std::min(14 * dt, 1.0) * (latchTarget - latch);

    const bool settled =
        dragI < 0 && hidden_ && std::abs(anchorY - target) < 0.05 && std::abs(anchorV) < 0.05;
    if (settled) {
        twist = 0;
        twistV = 0;
    } else {
        simulate(dt);
    }

    const double s = smoothstep(0.03, 0, std::abs(twist) + 0.3 * std::abs(twistV));
    twistV += dt * (-5 * twist - twistV * (2.5 * s + 0.5));
    twist = clamp(twist + dt * twistV, -GourdletSprites::maxYaw, GourdletSprites::maxYaw);

    const double lightTarget = lit_ ? 1 : 0;
    double rate;
    if (look.kind == PendantLook::Kind::gourdlet)
        rate = lit_ ? 4 : 5;
    else
        rate = lit_ ? 16 : 7;
    litAmt += (lightTarget - litAmt) * std::min(dt * rate, 1.0);

    render(now);
    if (offline)
        return;

    double motion = 0;
    if (!settled)
        for (size_t i = 1; i < pts.size(); ++i)
            motion = std::max(motion, (pts[i].p - pts[i].q).len());
    lastMotion = motion;
    if (dragI < 0)
        detectRest();
    else
        stillSince.reset();
}

void Pendant::constrain(int a, int b, double rest, double stiffness)
{
    Pt& A = pts[size_t(a)];
    Pt& B = pts[size_t(b)];
    const Vec2 d = B.p - A.p;
    const double len = d.len();
    const double wsum = A.w + B.w;
    if (len < 1e-6 || wsum == 0)
        return;
    const double c = (len - rest) / (len * wsum) * stiffness;
    A.p += d * (A.w * c);
    B.p -= d * (B.w * c);
}

void Pendant::pushApart(int a, int b, double dist, double stiffness)
{
    const Vec2 d = pts[size_t(b)].p - pts[size_t(a)].p;
    if (d.len() < dist)
        constrain(a, b, dist, stiffness);
}

// The cord moves in substeps of a fixed 1/240 s, as many as the step's time holds (the rest
// is carried to the next step): four per frame at 60 frames per second. Frame timers tick a
// millisecond or more early or late, and the hanging pose of the cord depends on the substep
// (gravity per substep against a fixed number of constraint passes), so substeps that
// followed the frame times would keep a hanging lamp trembling and it would never rest; they
// would also make every velocity handed to the cord in points per substep (the fling, the
// kick, the drop) stronger at higher refresh rates.
void Pendant::simulate(double dt)
{
    simCarry += dt;
    const int substeps = int(std::floor(simCarry / substep + 1e-9));
    simCarry -= substeps * substep;
    const double h = substep;
    const double r = std::pow(lerp(0.55, 0.04, smoothstep(0.02, 0.004, lastMotion)), h);
    const Vec2 g(0, gravity * h * h);
    const size_t n = pts.size();
    const double clearance = 0.985 * (cordSeg + hang);
    for (int sub = 0; sub < substeps; ++sub) {
        pts[0].p = pts[0].q = Vec2(anchorX, anchorY);
        for (size_t i = 1; i < n; ++i) {
            if (int(i) == dragI)
                continue;
            Pt& pt = pts[i];
            const Vec2 np = pt.p + (pt.p - pt.q) * r + g;
            pt.q = pt.p;
            pt.p = np;
        }
        if (dragI >= 0) {
            pts[size_t(dragI)].q = pts[size_t(dragI)].p;
            pts[size_t(dragI)].p = dragTarget;
        }
        for (int it = 0; it < 14; ++it) {
            constrain(0, 1, cordSeg + pullOut + latch, 1);
            for (int i = 1; i <= cordN - 1; ++i)
                constrain(i, i + 1, cordSeg, 1);
            if (bodyI >= 0)
                constrain(cordN, bodyI, hang, 1);
            for (int i = 0; i <= cordN - 2; ++i)
                pushApart(i, i + 2, 1.9 * cordSeg, 0.35);
            // Only a lamp with a body keeps the cord's last bend clear of it.
            if (bodyI >= 0)
                pushApart(cordN - 1, bodyI, clearance, 0.5);
            for (size_t i = 1; i < n; ++i)
                if (pts[i].p.y < anchorY)
                    pts[i].p.y = anchorY;
            if (dragI >= 0)
                pts[size_t(dragI)].p = dragTarget;
        }
    }
}

void Pendant::detectRest()
{
    const double anchorTarget = hidden_ ? hiddenTarget() : topY;
    const double lightTarget = lit_ ? 1 : 0;
    const double latchTarget = (look.kind == PendantLook::Kind::handle && lit_) ? latchDrop : 0;
    const bool still = std::abs(anchorY - anchorTarget) < 0.02 && std::abs(anchorV) < 0.05 &&
                       lastMotion < 0.003 && std::abs(twist) < 0.002 && std::abs(twistV) < 0.002 &&
                       std::abs(litAmt - lightTarget) < 0.002 && pullOut < 0.02 &&
                       std::abs(latch - latchTarget) < 0.02 && now - igniteT > 1;
    if (!still) {
        stillSince.reset();
        return;
    }
    if (!stillSince)
        stillSince = now;
    if (now - *stillSince <= 0.4)
        return;
    const double shift = anchorTarget - anchorY;
    for (size_t i = 1; i < pts.size(); ++i)
        pts[i].p.y += shift;
    anchorY = anchorTarget;
    anchorV = 0;
    for (Pt& pt : pts)
        pt.q = pt.p;
    twist = 0;
    twistV = 0;
    litAmt = lightTarget;
    pullOut = 0;
    latch = latchTarget;
    render(now);
    resting = true;
    if (SceneView::profiling())
        logLine(QString::asprintf("profile %s: at rest", look.kindName()));
}

// Visibility: system panels, the hover dwell that brings a tucked lamp down, auto-hide.

void Pendant::visibility(double t, Vec2 m)
{
    QRectF lampRect = hidden_ ? QRectF(anchorX - 30, topY, 60, 40) : bounds();
    lampRect.translate(windowOrigin.x, windowOrigin.y);
    auto panelMeets = [&lampRect] {
        for (const QRectF& r : SystemUI::overlays())
            if (r.intersects(lampRect))
                return true;
        return false;
    };
    if (dragI < 0 && panelMeets()) {
        suppressed = true;
        setHidden(true);
    } else {
        suppressed = false;
    }

    if (hidden_) {
        const QRectF hook(anchorX - 16, topY - 4, 32, canopyH + 10);
        // The button state costs a round trip to the X server: asked only over the hook.
        if (suppressed || !contains(hook, m) ||
            (!fakePointer && PointerButtons::pressed() != Qt::NoButton)) {
            dwellStart.reset();
            return;
        }
        if (!dwellStart || (m - dwellPos).len() > 3) {
            dwellStart = t;
            dwellPos = m;
        }
        if (dwellStart && t - *dwellStart > 0.5) {
            dwellStart.reset();
            if (!offline)
                SystemUI::refreshNow();
            if (panelMeets()) {
                suppressed = true;
            } else {
                lastNear = t;
                setHidden(false);
            }
        }
        return;
    }

    dwellStart.reset();
    const QRectF nearZone(anchorX - 20, topY - 4, 40, canopyH + 14);
    if (dragI >= 0 || contains(grown(bounds(), 10), m) || contains(nearZone, m))
        lastNear = t;
    if (autoHide_ && t - lastNear > hideDelay_)
        setHidden(true);
}

void Pendant::reveal()
{
    if (suppressed)
        return;
    lastNear = clock();
    setHidden(false);
}

void Pendant::tuckAway()
{
    if (dragI < 0)
        setHidden(true);
}

// Drawing.

void Pendant::render(double t)
{
    redraw = true;
    const double angle = bodyAngle();
    const double u = clamp(1 - (topY - anchorY) / std::max(extent(), 1.0), 0.0, 1.0);

    // 1. Cord.
    cordPoints.clear();
    for (int i = 0; i <= cordN; ++i)
        cordPoints.push_back(pts[size_t(i)].p);
    cordPoints[0] = Vec2(anchorX, std::min(anchorY, topY + canopyH - 2));
    if (bodyI >= 0)
        cordPoints.push_back(pts[size_t(cordN)].p + Vec2(0, 3).rotated(angle));
    const QPainterPath path = catmullRom(cordPoints);
    cord->path = path;
    cordBraid->path = path;
    QPainterPathStroker stroker;
    stroker.setWidth(look.cord.width());
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(1);
    cord->shadowPath = stroker.createStroke(path);

    // 2. Body.
    if (bodyI >= 0) {
        body->position = pts[size_t(cordN)].p.point();
        body->transform = rotation(angle);
    }

    // 3. Ember: glows only as a lit lamp retracts.
    ember->opacity = float(litAmt * std::pow(1 - u, 1.5) * 0.95);

    // 4. Gourdlet.
    if (look.kind == PendantLook::Kind::gourdlet && sprites) {
        if (const auto pick = sprites->pick(twist)) {
            const std::pair<int, int> pair(pick->i0, pick->i1);
            const auto& f0 = sprites->frames[size_t(pick->i0)];
            const auto& f1 = sprites->frames[size_t(pick->i1)];
            if (pair != shownPair && f0 && f1) {
                shownPair = pair;
                bodyLayers[0]->setContents(f0->unlit);
                bodyLayers[1]->setContents(f1->unlit);
                bodyLayers[2]->setContents(f0->lit);
                bodyLayers[3]->setContents(f1->lit);
                bodyLayers[4]->setContents(f0->hot);
                bodyLayers[5]->setContents(f1->hot);
            }
            const double blend = pick->t;
            const double g = litAmt * (0.6 * glow_ + 0.55);
            bodyLayers[0]->opacity = 1;
            bodyLayers[1]->opacity = float(blend);
            bodyLayers[2]->opacity = float(litAmt);
            bodyLayers[3]->opacity = float(litAmt * blend);
            bodyLayers[4]->opacity = float((1 - blend) * g);
            bodyLayers[5]->opacity = float(blend * g);
        }
        haloWrap->position = pts[size_t(bodyI)].p.point();
        halo->opacity = float(u * litAmt * glow_);

        const double s = t - igniteT;
        double h = 1;
        if (s < 0.9) {
            const double sputter =
                std::min(0.45 + 0.55 * noise1(30 * t, 4) * smoothstep(0, 0.9, s) +
                             0.4 * smoothstep(0.4, 0.9, s),
                         1.0);
            h = lerp(sputter, 1, smoothstep(0.7, 0.9, s));
        }
        hotIgnite->opacity = float(h);
        haloIgnite->opacity = float(h);

        if (offline) {
            const double c = flick(t, flicker_);
            hotFlicker->opacity = float(clamp(0.85 * c + 0.15, 0.0, 1.0));
            haloWrap->opacity = float(0.45 * c + 0.55);
            const double sc = 0.06 * c + 0.94;
            haloWrap->transform = QTransform::fromScale(sc, sc);
            emberWrap->opacity = float(h * 0.25 * c + 0.75);
        } else {
            setFlicker(litAmt > 0.001 && u > 0.001, litAmt > 0.001 && u < 0.999);
        }
        smoke->emitterPosition = smokeOrigin().point();
    }

    // 5. Bulb.
    if (glass) {
        glass->inner->opacity = float(std::pow(litAmt, 1.6));
        glass->filOn->opacity = float(std::pow(litAmt, 0.6));
        glass->filOff->opacity = float(1 - litAmt * litAmt);
        haloWrap->position = glassCenter().point();
        halo->opacity = float(u * std::pow(litAmt, 1.5) * 0.9);
    }

    // 6. Knob.
    if (knobI >= 0) {
        const Vec2 d = pts[size_t(knobI)].p - pts[size_t(knobI - 1)].p;
        knob->position = pts[size_t(knobI)].p.point();
        knob->transform = rotation(std::atan2(-d.x, d.y));
    }
}

// Light, flicker and smoke.

double Pendant::flick(double t, double amount)
{
    const double n = 0.45 * noise1(7 * t, 1) + 0.3 * noise1(17 * t, 2) + 0.25 * noise1(2.1 * t, 3);
    return clamp(1 - amount * 0.75 * n, 0.0, 1.2);
}

const std::vector<double>& Pendant::flickerValues()
{
    if (!flickerTrack) {
        std::vector<double> v(721);
        for (int i = 0; i <= 720; ++i) {
            const double t = i / 30.0;
            v[size_t(i)] = lerp(flick(t, flicker_), flick(t - 24, flicker_), smoothstep(23, 24, t));
        }
        flickerTrack = std::move(v);
    }
    return *flickerTrack;
}

void Pendant::setFlicker(double amount)
{
    if (amount == flicker_)
        return;
    flicker_ = amount;
    flickerTrack.reset();
    const FlickerOn was = flickerOn;
    setFlicker(false, false);
    setFlicker(was.hot, was.ember);
}

void Pendant::setFlicker(bool hot, bool emberOn)
{
    auto track = [this](double a, double b, bool clampUnit) {
        KeyframeAnimation anim;
        anim.duration = 24;
        anim.repeatForever = true;
        anim.beginTime = flickerEpoch;
        anim.removedOnCompletion = false;
        anim.preferredFps = 15;
        const std::vector<double>& v = flickerValues();
        anim.values.reserve(v.size());
        for (double x : v)
            anim.values.push_back(clampUnit ? clamp(a * x + b, 0.0, 1.0) : a * x + b);
        return anim;
    };
    if (hot != flickerOn.hot) {
        flickerOn.hot = hot;
        if (!hot) {
            hotFlicker->removeAnimation("flicker");
            haloWrap->removeAnimation("flicker");
            haloWrap->removeAnimation("flicker-scale");
        } else {
            KeyframeAnimation flame = track(0.85, 0.15, true);
            flame.keyPath = "opacity";
            hotFlicker->addAnimation("flicker", flame);
            KeyframeAnimation glowAnim = track(0.45, 0.55, false);
            glowAnim.keyPath = "opacity";
            haloWrap->addAnimation("flicker", glowAnim);
            KeyframeAnimation scale = track(0.06, 0.94, false);
            scale.keyPath = "transform.scale";
            haloWrap->addAnimation("flicker-scale", scale);
        }
    }
    if (emberOn != flickerOn.ember) {
        flickerOn.ember = emberOn;
        if (!emberOn) {
            emberWrap->removeAnimation("flicker");
        } else {
            KeyframeAnimation e = track(0.25, 0.75, false);
            e.keyPath = "opacity";
            emberWrap->addAnimation("flicker", e);
        }
    }
}

void Pendant::setLit(bool on, bool user)
{
    if (on == lit_)
        return;
    lit_ = on;
    if (SceneView::profiling())
        logLine(QString::asprintf("profile %s: switched %s", look.kindName(), on ? "on" : "off"));
    clearRest();
    if (wake)
        wake();
    if (on)
        igniteT = clock();
    else if (look.kind == PendantLook::Kind::gourdlet && !hidden_)
        puffSmoke();
    if (user) {
        const Sounds::Effect effect = (look.kind == PendantLook::Kind::gourdlet && !on)
                                          ? Sounds::Effect::blow
                                          : Sounds::Effect::click;
        if (soundOn)
            Sounds::shared().play(effect);
        if (onSound)
            onSound(effect);
    }
    if (pilotImages) {
        pilot->setContents(lit_ ? pilotImages->on : pilotImages->off);
        redraw = true;
    }
    if (user) {
        if (dragI < 0) {
            if (onToggle)
                onToggle(lit_);
        } else {
            toggledDuringDrag = true;
        }
    }
}

void Pendant::puffSmoke()
{
    if (onSmoke)
        onSmoke();
    smoke->birthRate = 1;
    std::weak_ptr<int> alive = life;
    QTimer::singleShot(350, QCoreApplication::instance(), [this, alive] {
        if (alive.lock())
            smoke->birthRate = 0;
    });
}

// Pointer.

Vec2 Pendant::knobGrabPoint() const
{
    const Vec2 d = pts[size_t(knobI)].p - pts[size_t(knobI - 1)].p;
    return pts[size_t(knobI)].p + handleGeo.grab.rotated(std::atan2(-d.x, d.y));
}

int Pendant::hit(Vec2 p) const
{
    if (p.y < topY - 2)
        return -1;
    if (anchorY <= topY - 0.5 * extent())
        return -1;
    switch (look.kind) {
    case PendantLook::Kind::handle:
        return (p - knobGrabPoint()).len() < handleGeo.grabRadius + 3 ? knobI : -1;
    case PendantLook::Kind::bulb: {
        if ((p - glassCenter()).len() < BulbGeo::r * k + 2)
            return bodyI;
        const Vec2 socket = pts[size_t(cordN)].p + Vec2(0, 18 * k).rotated(bodyAngle());
        return (p - socket).len() < 16 * k ? bodyI : -1;
    }
    case PendantLook::Kind::gourdlet: {
        const Vec2 c = pts[size_t(bodyI)].p;
        const double rx = gourdletR;
        const double ry = 0.82 * gourdletR;
        const double ex = (p.x - c.x) / rx;
        const double ey = (p.y - c.y) / ry;
        if (ex * ex + ey * ey <= 1)
            return bodyI;
        const Vec2 end = pts[size_t(cordN)].p;
        if (p.y < c.y && std::abs(p.x - end.x) < 9 && p.y > end.y - 3)
            return bodyI;
        return -1;
    }
    }
    return -1;
}

bool Pendant::wantsMouse(Vec2 p)
{
    return hit(p) >= 0;
}
