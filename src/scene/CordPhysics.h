// The cord of a hanging lamp and the body at its end: a chain of particles pinned at an anchor
// that rides on a spring, moved by Verlet steps and distance constraints in fixed substeps, and
// the body's twist. Coordinates are the host view's (points, y down). Plain C++: no drawing, no
// desktop.
#pragma once

#include "art/Vec2.h"

#include <vector>

class CordPhysics {
public:
    struct Pt {
        Vec2 p;       // current position
        Vec2 q;       // position one substep earlier: the velocity is p - q
        double w = 0; // inverse mass; 0 pins the particle
    };

    static constexpr double gravity = 2300;
    // The simulation substep, seconds.
    static constexpr double substep = 1.0 / 240;
    // How much longer the top segment of a lit handle is.
    static constexpr double latchDrop = 9;

    // A chain of at least six segments hanging straight down from (anchorX, topY).
    CordPhysics(double cordLen, double anchorX, double topY);

    // Hangs a body `hang` below the cord's end: the Gourdlet or the bulb.
    void addBody(double hang, double endWeight, double bodyWeight);
    // Makes the cord's end the knob of a pull handle.
    void makeKnob(double endWeight);
    // The starting pose: everything lifted so the anchor lies at `y`, the particles staggered a
    // little sideways, at rest.
    void liftTo(double y);

    // One frame of `dt` seconds towards the anchor `target`: the anchor spring, the straight
    // layout of a lamp that has just come down, the easing of the pull and the latch, the
    // simulation unless the lamp is tucked and settled, and the twist. Returns whether it was
    // tucked and settled (nothing simulated).
    bool advance(double dt, double target, bool hidden, bool cameDown, double latchTarget);
    // Sets lastMotion from this frame's particle movement.
    void measureMotion(bool settled);
    // Whether the anchor, the particles, the twist, the pull and the latch are all still.
    bool isStill(double anchorTarget, double latchTarget) const;
    // Snaps into the rest pose: anchor on target, no velocity, no twist, no pull.
    void snapToRest(double anchorTarget, double latchTarget);

    // The body's angle from hanging straight down (radians); 0 without a body.
    double bodyAngle() const;
    // The angle of the particle `i` from the one above it.
    double angleAt(int i) const;
    // The cord's length when hanging straight.
    double cordLength() const { return cordN * cordSeg; }

    std::vector<Pt> pts;
    int cordN = 0;
    double cordSeg = 0;
    int bodyI = -1;
    double hang = 0;
    int knobI = -1;
    const double anchorX;
    const double topY;
    double anchorY = 0;
    double anchorV = 0;
    double pullOut = 0;
    double twist = 0;
    double twistV = 0;
    double latch = 0;
    // The largest particle movement of the last frame, points per substep.
    double lastMotion = 1;
    // The particle held by the pointer (-1: none) and where the pointer holds it.
    int dragI = -1;
    Vec2 dragTarget;

private:
    void simulate(double dt);
    void constrain(int a, int b, double rest, double stiffness);
    void pushApart(int a, int b, double dist, double stiffness);

    // Frame time not yet simulated (less than one substep).
    double simCarry = 0;
};
