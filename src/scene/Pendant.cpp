/*
 * Runs one hanging lamp frame by frame, and switches, hides and wakes it between frames. A step
 * updates the tucking part, moves the cord towards the anchor height that fits its state, fades
 * the light and poses the layers from the result. A lamp that has come to a stop is snapped to its
 * final pose and from then on skips the work of a step. A change from outside therefore clears the
 * rest first and calls wake after it, or it would stay unseen. Whether the lamp is being dragged
 * is known only from the dragged particle in the physics, which the pointer handlers set.
 */
#include "scene/Pendant.h"

#include "art/Math.h"
#include "art/fixtures/BulbGeo.h"
#include "art/gourdlet/GourdletSprites.h"
#include "model/StructureText.h"
#include "scene/Profile.h"
#include "scene/Surroundings.h"

#include <QRandomGenerator>

#include <cmath>

namespace {

double imageScale(Surroundings& world, std::optional<double> scale)
{
    double s = scale ? *scale : world.screenScale();
    if (!std::isfinite(s) || s <= 0)
        s = world.screenScale();
    return clamp(s, 1.0, 8.0);
}

// Null for a bulb or a handle, so a test of sprites_ elsewhere is also a test for the Gourdlet. A
// Gourdlet look without details of its own gets the default ones.
std::unique_ptr<GourdletSprites> spritesFor(const PendantLook& look, double s)
{
    if (look.kind != PendantLook::Kind::gourdlet)
        return nullptr;
    const PendantLook::Gourdlet g = look.gourdlet.value_or(PendantLook::Gourdlet());
    return std::make_unique<GourdletSprites>(g.seed, g.carve, g.skin, g.theme, g.size, s);
}

// The cord hanging straight from the anchor, with the body or the knob at its end.
CordPhysics cordFor(const PendantLook& look, double anchorX, double topY, double k,
                    const GourdletSprites* sprites)
{
    CordPhysics cord(look.cordLen, anchorX, topY);
    switch (look.kind) {
    case PendantLook::Kind::bulb:
        cord.addBody(BulbGeo::glassCenterOffset().len() * k, 2, 0.4);
        break;
    case PendantLook::Kind::handle:
        cord.makeKnob(10.0 / 7.0);
        break;
    case PendantLook::Kind::gourdlet:
        // The body hangs by the height from the cord's end (the pivot) to the middle of the
        // picture. The sprites are not null here, since spritesFor makes a set for this kind.
        cord.addBody(sprites->layout.center.y - sprites->layout.pivot.y, 5.0 / 3.0, 0.25);
        break;
    }
    return cord;
}

} // namespace

// The initializers lean on the order in which the header declares the members. The look is clamped
// before sizes are taken from it, `world` is filled before it is read (worldIn is empty once moved
// from), and the sprites exist before the cord and the layers that measure them. The last argument
// of layers_ puts the start of the flicker loop up to 24 seconds in the past at random, so that
// lamps made together do not flicker in step.
Pendant::Pendant(std::shared_ptr<Surroundings> worldIn, const PendantLook& lookIn, QSizeF viewSize,
                 double anchorX, double topY, bool lit, bool ceilingVisible, bool tucked,
                 std::optional<double> scale)
    : look(lookIn.clampedToSettings())
    , ceilingVisible(ceilingVisible)
    , k(look.kind == PendantLook::Kind::bulb ? look.bulbScale : 1)
    , gourdletR(look.kind == PendantLook::Kind::gourdlet
                    ? look.gourdlet.value_or(PendantLook::Gourdlet()).size * 0.5
                    : 50)
    , handleGeo(HandleGeo::of(
          look.kind == PendantLook::Kind::handle ? look.handle : HandleShape(HandleShape::ring)))
    , world(std::move(worldIn))
    , sprites_(spritesFor(look, imageScale(*world, scale)))
    , physics_(cordFor(look, anchorX, topY, k, sprites_.get()))
    , light_(lit)
    , tucking_(anchorX, topY, tucked, world->now())
    , layers_(look, viewSize, anchorX, topY, imageScale(*world, scale), k, handleGeo,
              sprites_.get(), physics_.pts.size(), lit,
              world->now() - QRandomGenerator::global()->bounded(24.0))
{
    // Starting pose: pulled up out of sight.
    physics_.liftTo(hiddenTarget());
    tucking_.keepNear(world->now());
    // Hiding and showing are reported back through this hook, so setHidden only has to pass the
    // wish on to the tucking part.
    tucking_.onChange = [this] { hiddenChanged(); };

    // The layers take the starting pose before any frame, for a host that shows them at once.
    render(world->now());

    if (sprites_) {
        // The lamp owns its sprite set, whose end drops every delivery still queued: the
        // callback never outlives the lamp.
        sprites_->onFrame = [this](int i) {
            // Converted once on arrival to the format the painter draws fastest.
            if (auto& f = sprites_->frames[size_t(i)]) {
                for (QImage* img : {&f->unlit, &f->lit, &f->hot})
                    if (img->format() != QImage::Format_ARGB32_Premultiplied)
                        *img = img->convertToFormat(QImage::Format_ARGB32_Premultiplied);
            }
            // The picture reaches the screen with a later draw, so even a lamp at rest has to be
            // stepped again.
            layers_.spriteArrived();
            clearRest();
            if (wake)
                wake();
        };
    }
}

// The callback captures this lamp and uses layers_, which is destroyed before sprites_ because
// members go in reverse order of declaration. It is dropped here, while both still exist.
Pendant::~Pendant()
{
    if (sprites_)
        sprites_->onFrame = nullptr;
}

void Pendant::teardown()
{
    if (sprites_)
        sprites_->cancel();
}

// Geometry.

double Pendant::extent() const
{
    // hiddenTarget() builds on this length: with an extent of 140 the hidden anchor sits 150 above
    // topY, which leaves a gap of 10 between the lamp's end and the ceiling line.
    const double cordLength = physics_.cordLength();
    switch (look.kind) {
    case PendantLook::Kind::gourdlet:
        return cordLength + physics_.hang + gourdletR * 0.75;
    case PendantLook::Kind::bulb:
        return cordLength + physics_.hang + BulbGeo::r * k + 2;
    case PendantLook::Kind::handle:
        return cordLength + handleGeo.h;
    }
    return cordLength;
}

// The sides cover at least `b` to either side of the anchor and widen with the swing. With the
// anchor at 100 and b = 40 they span 60 to 140; a particle at x = 130 moves the right side to 130
// + 24 = 154. The top stays on the ceiling line, so a lamp pulled up above it gets a height of 0
// and not a negative one.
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
    const double anchorX = physics_.anchorX;
    const double topY = physics_.topY;
    double left = anchorX - b;
    double right = anchorX + b;
    double bottom = -1e300;
    for (const Pt& pt : physics_.pts) {
        left = std::min(left, pt.p.x - 0.6 * b);
        right = std::max(right, pt.p.x + 0.6 * b);
        bottom = std::max(bottom, pt.p.y);
    }
    bottom += below;
    return QRectF(left, topY, right - left, std::max(0.0, bottom - topY));
}

Vec2 Pendant::glassCenter() const
{
    // The offset is turned with the body, so the point stays in the glass while the lamp swings.
    return physics_.pts[size_t(physics_.cordN)].p +
           (BulbGeo::glassCenterOffset() * k).rotated(bodyAngle());
}

Vec2 Pendant::smokeOrigin() const
{
    return physics_.pts[size_t(physics_.cordN)].p +
           Vec2(0, physics_.hang * 0.25).rotated(bodyAngle());
}

Vec2 Pendant::debugGrabPoint() const
{
    if (physics_.bodyI >= 0)
        return physics_.pts[size_t(physics_.bodyI)].p;
    return physics_.pts[size_t(physics_.knobI)].p + handleGeo.grab;
}

// A lamp without sprites has nothing to wait for and is ready at once.
bool Pendant::spritesReady() const
{
    return !sprites_ || sprites_->ready();
}

QString Pendant::debugState() const
{
    const Vec2 p = physics_.pts[size_t(physics_.cordN)].p;
    return "anchorY=" + StructureText::part(physics_.anchorY) +
           " hidden=" + (hidden() ? "true" : "false") +
           " suppressed=" + (tucking_.suppressed() ? "true" : "false") + " P=(" +
           StructureText::part(p.x) + ", " + StructureText::part(p.y) +
           ") angle=" + StructureText::part(bodyAngle()) + " lit=" + (lit() ? "true" : "false");
}

QString Pendant::debugFlicker() const
{
    const double t = world->now();
    // The presentation values include the running animations at time t, which the layers' plain
    // properties do not show. The scale is read as the length of the transformed x unit vector,
    // hypot(m11, m12).
    const QTransform scale = layers_.haloWrap->presentationTransform(t);
    return QString::asprintf("flame=%.3f halo=%.3f scale=%.3f ember=%.3f",
                             double(layers_.hotFlicker->presentationOpacity(t)),
                             double(layers_.haloWrap->presentationOpacity(t)),
                             std::hypot(scale.m11(), scale.m12()),
                             double(layers_.emberWrap->presentationOpacity(t)));
}

// Rest state and settings.

void Pendant::clearRest()
{
    tucking_.clearRest();
    // Set by hand, because step measures the motion only in frames that it does not skip.
    physics_.lastMotion = 1;
}

void Pendant::hiddenChanged()
{
    // The rest goes before the wake: isIdle() reads the same state, and a host that asks during
    // wake would still be told that no frames are needed.
    clearRest();
    if (wake)
        wake();
    if (onVisibility)
        onVisibility(hidden());
    if (Profile::on())
        Profile::log(QString::asprintf("profile %s: %s", look.kindName(),
                                       hidden() ? "tucked away" : "coming down"));
}

void Pendant::setAutoHide(bool on)
{
    if (!tucking_.setAutoHide(on))
        return;
    clearRest();
    if (wake)
        wake();
}

void Pendant::setGlow(double amount)
{
    // Setting the same value again must not wake a resting lamp.
    if (amount == light_.glow)
        return;
    light_.glow = amount;
    clearRest();
    if (wake)
        wake();
}

void Pendant::setHideDelay(double seconds)
{
    if (!tucking_.setHideDelay(seconds))
        return;
    clearRest();
    if (wake)
        wake();
}

QRectF Pendant::attentionZone() const
{
    // bounds() keeps its width even for a lamp above the ceiling, so a hidden lamp passes an empty
    // rectangle in its place.
    return tucking_.attentionZone(hidden() ? QRectF() : bounds());
}

std::optional<double> Pendant::nextDeadline() const
{
    return tucking_.nextDeadline(dragging());
}

// Stepping.

double Pendant::latchTarget() const
{
    // A lit handle stays pulled down by latchDrop, which shows that it is on. The step and the
    // rest test both take the value from here; with different targets the lamp could settle in a
    // place that does not count as still.
    return (look.kind == PendantLook::Kind::handle && lit()) ? CordPhysics::latchDrop : 0;
}

void Pendant::step(double dt, double nowIn, Vec2 mouse, Vec2 /*mouseVel*/)
{
    // Kept for the code outside the step: mouseDragged scales the Gourdlet's spin by frameDt.
    now = nowIn;
    frameDt = dt;
    // This comes before resting() and hidden() are read, so a change made here already counts in
    // this frame.
    tucking_.follow({now, mouse, bounds(), windowOrigin, dragging(), offline}, *world);
    if (tucking_.resting())
        return;

    const bool hiddenNow = hidden();
    const double target = hiddenNow ? hiddenTarget() : physics_.topY;
    const bool settled =
        physics_.advance(dt, target, hiddenNow, tucking_.cameDown(), latchTarget());
    light_.fade(dt, look.kind == PendantLook::Kind::gourdlet);

    render(now);
    // An offline lamp leaves before the rest test, so each of its steps draws.
    if (offline)
        return;

    physics_.measureMotion(settled);
    // A lamp in the hand is not tested for rest, however still it is held.
    if (!dragging())
        detectRest();
    else
        tucking_.notStill();
}

void Pendant::detectRest()
{
    const double anchorTarget = hidden() ? hiddenTarget() : physics_.topY;
    const bool still = physics_.isStill(anchorTarget, latchTarget()) && light_.isSettled(now);
    if (!tucking_.stillLongEnough(still, now))
        return;
    // Removes what is left of the motion and the fade, then draws once more before the rest
    // begins: afterwards step returns early and the exact end pose would not be shown.
    physics_.snapToRest(anchorTarget, latchTarget());
    light_.settle();
    render(now);
    tucking_.rest();
    if (Profile::on())
        Profile::log(QString::asprintf("profile %s: at rest", look.kindName()));
}

// Visibility.

void Pendant::reveal()
{
    tucking_.reveal(world->now(), windowOrigin, *world, offline);
}

void Pendant::tuckAway()
{
    if (!dragging())
        setHidden(true);
}

void Pendant::stepAside(Vec2 p)
{
    tucking_.stepAside(p, bounds(), windowOrigin, dragging());
}

// Drawing.

void Pendant::render(double t)
{
    layers_.draw(*this, t);
}

// Light, flicker and smoke.

void Pendant::setFlicker(double amount)
{
    if (!light_.flicker.setAmount(amount))
        return;
    // The running animations hold copies of the old track's values, so they have to be made anew.
    layers_.rebuildFlicker(light_.flicker);
}

void Pendant::setFlicker(bool hot, bool ember)
{
    layers_.setFlicker(hot, ember, light_.flicker);
}

void Pendant::setLit(bool on, bool user)
{
    if (on == light_.lit)
        return;
    // Set ahead of the hooks below, so that one that calls lit() gets the new state.
    light_.lit = on;
    if (Profile::on())
        Profile::log(
            QString::asprintf("profile %s: switched %s", look.kindName(), on ? "on" : "off"));
    clearRest();
    if (wake)
        wake();
    if (on)
        light_.igniteT = world->now();
    else if (look.kind == PendantLook::Kind::gourdlet && !hidden())
        puffSmoke();
    if (user) {
        const Sounds::Effect effect = (look.kind == PendantLook::Kind::gourdlet && !on)
                                          ? Sounds::Effect::blow
                                          : Sounds::Effect::click;
        // The switch silences only the lamp's own playback; onSound is told of the effect either
        // way.
        if (soundOn)
            world->play(effect);
        if (onSound)
            onSound(effect);
    }
    layers_.showPilot(on);
    if (user) {
        // During a drag the report waits for mouseUp, which sends it only if the light then
        // differs from the state at the press. A pull that switches on and off again in one drag
        // reports nothing.
        if (!dragging()) {
            if (onToggle)
                onToggle(on);
        } else {
            grip.toggledDuringDrag = true;
        }
    }
}

void Pendant::puffSmoke()
{
    if (onSmoke)
        onSmoke();
    // An offline renderer draws its own puffs from smokeOrigin; the emitter's stop is timed on
    // an event loop that an offline run does not turn.
    if (!offline)
        layers_.puffSmoke();
}
