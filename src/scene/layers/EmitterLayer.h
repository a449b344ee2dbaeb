// A layer that emits image particles from a point, simulated here as time advances: each cell
// gives its particles' birth rate, lifetime, speed and direction, acceleration, growth, fading
// and spin, each with an optional random range.
#pragma once

#include "art/RNG.h"
#include "scene/layers/Layer.h"

#include <vector>

struct EmitterCell {
    QImage contents;
    // Particles per second, times the layer's own birth rate.
    double birthRate = 0;
    double lifetime = 0;
    double lifetimeRange = 0;
    double velocity = 0;
    double velocityRange = 0;
    // Direction in radians in the layer's y-down coordinates (-pi/2 points up).
    double emissionLongitude = 0;
    // Width of the cone of directions around the longitude.
    double emissionRange = 0;
    double xAcceleration = 0;
    double yAcceleration = 0;
    double scale = 1;
    double scaleRange = 0;
    double scaleSpeed = 0;
    double alphaSpeed = 0;
    double spin = 0;
    double spinRange = 0;
};

class EmitterLayer : public Layer {
public:
    using Ptr = std::shared_ptr<EmitterLayer>;
    static Ptr make() { return std::make_shared<EmitterLayer>(); }

    std::vector<EmitterCell> cells;
    // Multiplies every cell's birth rate; 0 stops the emission (live particles fly on).
    float birthRate = 1;
    // Where new particles start, in the layer's coordinates (a point emitter).
    QPointF emitterPosition;

    void advance(double now) override;
    void drawContents(QPainter& painter, double now) override;
    QRectF contentsRect(double now) const override;
    bool drawsOnePicture() const override { return false; }
    double liveRate(double now) const override;

    size_t liveParticles() const { return particles.size(); }

private:
    struct Particle {
        size_t cell;
        QPointF p;
        QPointF v;
        double age;
        double life;
        double scale;
        double alpha;
        double angle;
        double spin;
    };
    void emit(size_t cell, double age);

    std::vector<Particle> particles;
    std::vector<double> owed;
    double last = -1;
    bool started = false;
    RNG rng{7};
};
