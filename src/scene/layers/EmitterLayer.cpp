/*
 * Simulates particles born from a list of cells. Each particle stores the index of its cell, so
 * image and speeds of change are looked up there at every advance and the list must not be
 * reordered under living particles. advance() moves the living, removes the dead and then emits
 * the new; drawing and measuring only read the result, and liveRate() keeps repaints coming.
 */
#include "scene/layers/EmitterLayer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

void EmitterLayer::emit(size_t c, double age)
{
    const EmitterCell& cell = cells[c];
    // Speed, life, scale and spin vary by their full range either way, the angle by half: velocity
    // 100 with range 20 gives 80 to 120, an emission range of 1 radian gives 0.5 to each side.
    const double lifeJitter = rng.d(-1, 1);
    const double speedJitter = rng.d(-1, 1);
    const double angleJitter = rng.d(-0.5, 0.5);
    const double scaleJitter = rng.d(-1, 1);
    const double spinJitter = rng.d(-1, 1);
    Particle p;
    p.cell = c;
    // A life of zero is legal; the next advance removes such a particle.
    p.life = std::max(0.0, cell.lifetime + cell.lifetimeRange * lifeJitter);
    const double speed = cell.velocity + cell.velocityRange * speedJitter;
    const double angle = cell.emissionLongitude + cell.emissionRange * angleJitter;
    p.v = QPointF(std::cos(angle) * speed, std::sin(angle) * speed);
    p.p = emitterPosition;
    p.age = 0;
    p.scale = cell.scale + cell.scaleRange * scaleJitter;
    p.alpha = 1;
    p.angle = 0;
    p.spin = cell.spin + cell.spinRange * spinJitter;
    particles.push_back(p);
    // A particle born part-way through the interval has already flown a little.
    if (age > 0) {
        Particle& q = particles.back();
        q.v += QPointF(cell.xAcceleration, cell.yAcceleration) * age;
        q.p += q.v * age;
        q.age = age;
        q.scale += cell.scaleSpeed * age;
        q.alpha += cell.alphaSpeed * age;
        q.angle += q.spin * age;
    }
}

// The first call, or a clock that ran backwards, only sets the starting time: nothing moves and
// nothing is born.
void EmitterLayer::advance(double now)
{
    if (!started || now < last) {
        started = true;
        last = now;
        return;
    }
    // A host that slept long lets old particles expire instead of simulating every second.
    const double dt = std::min(now - last, 4.0);
    last = now;
    if (dt <= 0)
        return;
    for (Particle& q : particles) {
        const EmitterCell& cell = cells[q.cell];
        // Velocity changes before position, in the same order as in emit(), so both age a particle
        // alike.
        q.v += QPointF(cell.xAcceleration, cell.yAcceleration) * dt;
        q.p += q.v * dt;
        q.age += dt;
        q.scale += cell.scaleSpeed * dt;
        q.alpha += cell.alphaSpeed * dt;
        q.angle += q.spin * dt;
    }
    particles.erase(std::remove_if(particles.begin(), particles.end(),
                                   [](const Particle& q) {
                                       return q.age >= q.life || q.alpha <= 0 || q.scale <= 0;
                                   }),
                    particles.end());
    // Cells added since the last call start with nothing owed.
    owed.resize(cells.size(), 0.0);
    for (size_t c = 0; c < cells.size(); ++c) {
        const double rate = cells[c].birthRate * double(birthRate);
        if (rate <= 0) {
            // Drops the saved fraction, so switching on again starts from zero, and keeps the
            // division below from meeting a zero rate.
            owed[c] = 0;
            continue;
        }
        owed[c] += rate * dt;
        // Fractions of a birth carry over. At rate 10 and 0.25 s, 2.5 are owed: two are born, aged
        // 0.15 s and 0.05 s, and 0.5 remains.
        while (owed[c] >= 1) {
            owed[c] -= 1;
            emit(c, owed[c] / rate);
        }
    }
}

void EmitterLayer::drawContents(QPainter& painter, double /*now*/)
{
    const float base = float(painter.opacity());
    const QTransform t = painter.worldTransform();
    for (const Particle& q : particles) {
        const QImage& img = cells[q.cell].contents;
        if (img.isNull())
            continue;
        const double dpr = img.devicePixelRatio();
        const double w = img.width() / dpr * q.scale;
        const double h = img.height() / dpr * q.scale;
        // Turns the image about its own centre, then moves it to the particle's place, then
        // applies the painter's transform.
        painter.setWorldTransform(QTransform().rotateRadians(q.angle) *
                                  QTransform::fromTranslate(q.p.x(), q.p.y()) * t);
        painter.setOpacity(base * std::clamp(q.alpha, 0.0, 1.0));
        painter.drawImage(QRectF(-w / 2, -h / 2, w, h), img);
    }
    painter.setWorldTransform(t);
    painter.setOpacity(base);
}

QRectF EmitterLayer::contentsRect(double /*now*/) const
{
    QRectF r;
    for (const Particle& q : particles) {
        const QImage& img = cells[q.cell].contents;
        const double dpr = img.isNull() ? 1 : img.devicePixelRatio();
        // Spinning particles sweep their diagonal.
        const double half = std::hypot(img.width(), img.height()) / dpr * q.scale * 0.5;
        const QRectF pr(q.p.x() - half, q.p.y() - half, 2 * half, 2 * half);
        r = r.isNull() ? pr : r.united(pr);
    }
    return r;
}

double EmitterLayer::liveRate(double now) const
{
    double rate = Layer::liveRate(now);
    bool emitting =
        birthRate > 0 && std::any_of(cells.begin(), cells.end(),
                                     [](const EmitterCell& c) { return c.birthRate > 0; });
    // The last particles still need 30 repaints a second after births have stopped.
    if (emitting || !particles.empty())
        rate = std::max(rate, 30.0);
    return rate;
}
