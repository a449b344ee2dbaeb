/*
 * Builds the layer tree of one lamp and poses it from the lamp's cord and light. The constructor
 * stacks the layers for the kind of lamp and puts them under one clipping layer; after that,
 * drawing only changes positions, turns, opacities, paths and pictures. Brightness is split over
 * nested layers, so that the light level, the sputter of ignition and the flicker each have a
 * layer of their own. The flicker runs as looping animations, or is worked out in each draw for an
 * offline lamp. Drawing and switching the pilot light raise a common flag, which the host takes to
 * learn that it must repaint.
 */
#include "scene/PendantLayers.h"

#include "art/Math.h"
#include "art/Paths.h"
#include "art/fixtures/BulbGeo.h"
#include "art/fixtures/FixtureArt.h"
#include "art/fixtures/HandleGeo.h"
#include "art/gourdlet/GourdletRenderer.h"
#include "art/gourdlet/GourdletSprites.h"
#include "scene/FlickerTrack.h"
#include "scene/Pendant.h"

#include <QCoreApplication>
#include <QPainterPathStroker>
#include <QTimer>

#include <cmath>

namespace {

constexpr double canopyH = FixtureArt::canopyH;

QTransform rotation(double a)
{
    return QTransform().rotateRadians(a);
}

} // namespace

// The order of the addSublayer calls is the stacking order, from the halo at the back to the smoke
// in front. `sprites` is borrowed from the lamp: it must outlive these layers and must not be null
// for a Gourdlet.
PendantLayers::PendantLayers(const PendantLook& look, QSizeF viewSize, double anchorX, double topY,
                             double s, double k, const HandleGeo& handleGeo,
                             GourdletSprites* sprites, std::size_t particles, bool lit,
                             double flickerEpoch)
    : flickerEpoch(flickerEpoch)
    , kind(look.kind)
    , cordWidth(look.cord.width())
    , sprites(sprites)
{
    root_->setFrame(QRectF(0, 0, viewSize.width(), viewSize.height()));

    // Halo wrappers.
    haloIgnite->addSublayer(halo);
    // haloWrap carries the position and the flicker, haloIgnite the sputter and halo the light
    // level. With one layer for each factor, a draw can set the light level without overwriting a
    // running flicker.
    haloWrap->addSublayer(haloIgnite);
    root_->addSublayer(haloWrap);

    // By kind.
    switch (look.kind) {
    case PendantLook::Kind::bulb: {
        halo->setGradient(FixtureArt::bulbHaloGradient());
        halo->bounds = QRectF(0, 0, 300 * k, 300 * k);
        const QRectF frame(0, 0, BulbGeo::W * k, BulbGeo::H * k);
        // The pictures share one frame, so they line up without offsets of their own, and they
        // stack in the order of the calls below, with the socket on top.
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
        // Set for a bulb only; draw uses it as the test for the bulb's part.
        glass = g;
        body->bounds = frame;
        // The anchor point is a fraction of the bounds. Placed on the pivot, it lets draw put the
        // body's position on the cord's end and turn the body about that same point.
        body->anchorPoint = QPointF(BulbGeo::pivot.x / BulbGeo::W, BulbGeo::pivot.y / BulbGeo::H);
        break;
    }
    case PendantLook::Kind::handle:
        knob->setContents(FixtureArt::handle(look.handle, look.finish, s));
        break;
    case PendantLook::Kind::gourdlet: {
        const PendantLook::Gourdlet g = look.gourdlet.value_or(PendantLook::Gourdlet());
        const GourdletLayout& layout = sprites->layout;
        halo->setGradient(GourdletRenderer::haloGradient(g.theme));
        halo->bounds = QRectF(0, 0, 4.2 * g.size, 4.2 * g.size);
        const QRectF frame(0, 0, layout.w, layout.h);
        hotIgnite->setFrame(frame);
        hotFlicker->setFrame(frame);
        hotIgnite->addSublayer(hotFlicker);
        // Two neighbouring frames of the turning body in three states: 0 and 1 unlit, 2 and 3 lit,
        // 4 and 5 hot. The even layer of a pair shows the first frame, the odd one the second.
        for (int i = 0; i < 6; ++i) {
            auto l = Layer::make();
            l->setFrame(frame);
            bodyLayers.push_back(l);
        }
        for (int i = 0; i < 4; ++i)
            body->addSublayer(bodyLayers[size_t(i)]);
        body->addSublayer(hotIgnite);
        // Only the hot pair sits under the flicker and sputter layers, so the body itself does not
        // blink with the flame.
        hotFlicker->addSublayer(bodyLayers[4]);
        hotFlicker->addSublayer(bodyLayers[5]);
        auto twine = Layer::make();
        twine->setContents(GourdletRenderer::twine(sprites->model, g.size, look.cord, s));
        twine->setFrame(frame);
        body->addSublayer(twine);
        body->bounds = frame;
        body->anchorPoint = QPointF(layout.pivot.x / layout.w, layout.pivot.y / layout.h);
        break;
    }
    }

    // Cord layers.
    const RGBA base = look.cord.base();
    const RGBA braid = look.cord.braid();
    // The cord is an open line: a fill would paint the area between its curve and the straight
    // line from end to end.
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
    // Added after the cord, so the body covers the cord's lower end.
    if (look.kind != PendantLook::Kind::handle)
        root_->addSublayer(body);
    if (look.kind == PendantLook::Kind::handle) {
        knob->bounds = QRectF(0, 0, handleGeo.w, handleGeo.h);
        knob->anchorPoint =
            QPointF(handleGeo.pivot.x / handleGeo.w, handleGeo.pivot.y / handleGeo.h);
        root_->addSublayer(knob);
    }

    // Ember.
    ember->setContents(FixtureArt::ember(look.emberColor()));
    ember->bounds = QRectF(0, 0, FixtureArt::emberW, FixtureArt::emberH);
    // The ember hangs down from the middle of its upper edge, which emberWrap places on the clip
    // line.
    ember->anchorPoint = QPointF(0.5, 0);
    ember->opacity = 0;
    emberWrap->position = QPointF(anchorX, topY - 2);
    emberWrap->addSublayer(ember);
    root_->addSublayer(emberWrap);

    // Canopy.
    canopy->setContents(FixtureArt::canopy(look.finish, s));
    canopy->bounds = QRectF(0, 0, FixtureArt::canopyW, canopyH + 4);
    canopy->anchorPoint = QPointF(0.5, 0);
    canopy->position = QPointF(anchorX, topY - 2);
    root_->addSublayer(canopy);

    // Pilot light of the handle.
    if (look.kind == PendantLook::Kind::handle) {
        pilotImages = PilotImages{FixtureArt::pilot(false, s), FixtureArt::pilot(true, s)};
        pilot->bounds = QRectF(0, 0, 14, 14);
        pilot->position = QPointF(anchorX, topY + canopyH * 0.5);
        // draw leaves the pilot alone, so its first picture is chosen here and later ones by
        // showPilot.
        pilot->setContents(lit ? pilotImages->on : pilotImages->off);
        root_->addSublayer(pilot);
    }

    // Smoke.
    EmitterCell puff;
    puff.contents =
        GourdletRenderer::smokePuff().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    puff.birthRate = 40;
    puff.lifetime = 1.6;
    puff.lifetimeRange = 0.5;
    puff.velocity = 22;
    puff.velocityRange = 8;
    // With y pointing down, minus a quarter turn sends the puffs upwards, and the negative
    // yAcceleration below keeps driving them that way.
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
    // The emitter is silent until puffSmoke sets this rate to 1, which lets the cell's own rate of
    // 40 through.
    smoke->birthRate = 0;
    root_->addSublayer(smoke);

    // Clip container: nothing of the lamp shows above topY - 2.
    auto clip = Layer::make();
    clip->masksToBounds = true;
    clip->setFrame(QRectF(0, topY - 2, viewSize.width(), viewSize.height() - (topY - 2)));
    // Moving the origin of the bounds along with the frame keeps scene coordinates valid inside
    // the clip. With topY = 30 both start at y = 28, so a child at y = 100 still shows at 100.
    clip->bounds.moveTo(0, topY - 2);
    // A copy, because moving a child into the clip changes the list of root_ while the loop runs.
    const std::vector<Layer::Ptr> children = root_->sublayers();
    for (const auto& child : children)
        clip->addSublayer(child);
    root_->addSublayer(clip);

    // Enough for the cord's particles and the one point that draw may add, so drawing a frame does
    // not have to grow the vector.
    cordPoints.reserve(particles + 1);
    for (auto& l : {cord, cordBraid})
        l->path.reserve(int(particles) * 3 + 2);
}

bool PendantLayers::takeChanged()
{
    const bool r = changed;
    changed = false;
    return r;
}

void PendantLayers::draw(const Pendant& lamp, double t)
{
    changed = true;
    const CordPhysics& cordState = lamp.physics();
    const std::vector<CordPhysics::Pt>& pts = cordState.pts;
    const int cordN = cordState.cordN;
    const int bodyI = cordState.bodyI;
    const double topY = cordState.topY;
    const double litAmt = lamp.light().amount;
    const double angle = cordState.bodyAngle();
    // How far the lamp is down: 1 when it hangs from the ceiling line, 0 when it is lifted by its
    // whole length or more. An anchor 50 above topY with an extent of 200 gives 0.75. The lower
    // bound of 1 on the extent avoids a division by zero.
    const double u = clamp(1 - (topY - cordState.anchorY) / std::max(lamp.extent(), 1.0), 0.0, 1.0);

    // 1. Cord.
    cordPoints.clear();
    for (int i = 0; i <= cordN; ++i)
        cordPoints.push_back(pts[size_t(i)].p);
    // The upper end follows the anchor but goes no lower than 2 above the canopy's lower edge, so
    // it stays covered by the canopy.
    cordPoints[0] = Vec2(cordState.anchorX, std::min(cordState.anchorY, topY + canopyH - 2));
    // One more point, 3 along the axis of the body, makes the curve enter the body at the body's
    // own angle.
    if (bodyI >= 0)
        cordPoints.push_back(pts[size_t(cordN)].p + Vec2(0, 3).rotated(angle));
    const QPainterPath path = catmullRom(cordPoints);
    cord->path = path;
    cordBraid->path = path;
    QPainterPathStroker stroker;
    stroker.setWidth(cordWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(1);
    // The outline of the stroked line, as wide as the cord, gives the shadow the shape of the cord
    // and not of the area its curve encloses.
    cord->shadowPath = stroker.createStroke(path);

    // 2. Body.
    if (bodyI >= 0) {
        body->position = pts[size_t(cordN)].p.point();
        body->transform = rotation(angle);
    }

    // 3. Ember: glows only as a lit lamp retracts.
    ember->opacity = float(litAmt * std::pow(1 - u, 1.5) * 0.95);

    // 4. Gourdlet.
    if (kind == PendantLook::Kind::gourdlet && sprites) {
        if (const auto pick = sprites->pick(cordState.twist)) {
            const std::pair<int, int> pair(pick->i0, pick->i1);
            const auto& f0 = sprites->frames[size_t(pick->i0)];
            const auto& f1 = sprites->frames[size_t(pick->i1)];
            // The pictures are exchanged only when the pair changes and both frames have arrived.
            // Until then the old ones stay, and since shownPair is not updated either, the next
            // draw tries again.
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
            const double g = litAmt * (0.6 * lamp.light().glow + 0.55);
            // The first frame stays opaque and the second is laid over it by `blend`. Fading one
            // out while the other fades in would let the background show through the body halfway.
            bodyLayers[0]->opacity = 1;
            bodyLayers[1]->opacity = float(blend);
            bodyLayers[2]->opacity = float(litAmt);
            bodyLayers[3]->opacity = float(litAmt * blend);
            // The hot pair shares `g` between its frames. With litAmt 1 and a glow of 0.5, g is
            // 0.85; a blend of 0.25 gives 0.6375 and 0.2125.
            bodyLayers[4]->opacity = float((1 - blend) * g);
            bodyLayers[5]->opacity = float(blend * g);
        }
        haloWrap->position = pts[size_t(bodyI)].p.point();
        halo->opacity = float(u * litAmt * lamp.light().glow);

        // One value for both layers, so the flame and its halo sputter together.
        const double h = lamp.light().sputter(t);
        hotIgnite->opacity = float(h);
        haloIgnite->opacity = float(h);

        if (lamp.offline) {
            // The factors for flame, halo and scale are the ones setFlicker gives its animations
            // and must change together with them. A flick of 0.5 gives 0.575, 0.775 and 0.97.
            const double c = FlickerTrack::flick(t, lamp.light().flicker.amount());
            hotFlicker->opacity = float(clamp(0.85 * c + 0.15, 0.0, 1.0));
            haloWrap->opacity = float(0.45 * c + 0.55);
            const double sc = 0.06 * c + 0.94;
            haloWrap->transform = QTransform::fromScale(sc, sc);
            emberWrap->opacity = float(h * 0.25 * c + 0.75);
        } else {
            // The flame's loop runs only while the lamp is lit and at least partly down, the
            // ember's only while it is lit and at least partly up. Calling this in each draw is
            // cheap, as setFlicker acts only on a change.
            setFlicker(litAmt > 0.001 && u > 0.001, litAmt > 0.001 && u < 0.999,
                       lamp.light().flicker);
        }
        smoke->emitterPosition = lamp.smokeOrigin().point();
    }

    // 5. Bulb.
    if (glass) {
        // The exponents stagger the fade: at a litAmt of 0.5 the inner glow is at 0.33, the lit
        // filament already at 0.66 and the dark one still at 0.75. The filament so comes on ahead
        // of the glow in the glass.
        glass->inner->opacity = float(std::pow(litAmt, 1.6));
        glass->filOn->opacity = float(std::pow(litAmt, 0.6));
        glass->filOff->opacity = float(1 - litAmt * litAmt);
        haloWrap->position = lamp.glassCenter().point();
        halo->opacity = float(u * std::pow(litAmt, 1.5) * 0.9);
    }

    // 6. Knob.
    const int knobI = cordState.knobI;
    if (knobI >= 0) {
        knob->position = pts[size_t(knobI)].p.point();
        knob->transform = rotation(cordState.angleAt(knobI));
    }
}

void PendantLayers::setFlicker(bool hot, bool emberOn, const FlickerTrack& flicker)
{
    // Turns each value x of the track into a * x + b. The flame is also held to the range 0 to 1:
    // a value of 1.2 would give 1.17 and becomes 1.
    auto track = [this, &flicker](double a, double b, bool clampUnit) {
        KeyframeAnimation anim;
        anim.duration = 24;
        anim.repeatForever = true;
        // A common start keeps flame, halo and ember in step, and a loop that is removed and added
        // again goes on where it would have been.
        anim.beginTime = flickerEpoch;
        anim.removedOnCompletion = false;
        anim.preferredFps = 30;
        const std::vector<double>& v = flicker.values();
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
            // Opacity and scale run on the same layer and need different keys, so that each can be
            // added and removed by itself.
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

// setFlicker ignores a state that is already set, so new values get in only by switching both
// loops off and on again. The old state is saved first because the switching off overwrites it.
void PendantLayers::rebuildFlicker(const FlickerTrack& track)
{
    const FlickerOn was = flickerOn;
    setFlicker(false, false, track);
    setFlicker(was.hot, was.ember, track);
}

void PendantLayers::showPilot(bool lit)
{
    // Only a handle has pilot pictures; for the other kinds this does nothing.
    if (!pilotImages)
        return;
    pilot->setContents(lit ? pilotImages->on : pilotImages->off);
    // The light can be switched between two draws, and the host repaints only when this flag is
    // up.
    changed = true;
}

void PendantLayers::puffSmoke()
{
    smoke->birthRate = 1;
    // Numbers the puffs so that a timer ends only its own. With a second puff 200 ms after the
    // first, the timer at 350 ms finds a newer number and leaves the smoke on; the one at 550 ms
    // stops it.
    const int puff = ++puffs;
    // The timer is bound to the application and can fire after these layers are gone, so it checks
    // this token before it touches any member.
    std::weak_ptr<int> alive = life;
    QTimer::singleShot(350, QCoreApplication::instance(), [this, alive, puff] {
        // A later puff runs on to its own end.
        if (alive.lock() && puff == puffs)
            smoke->birthRate = 0;
    });
}
