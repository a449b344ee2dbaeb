// What a scene view drives: one lamp's layer tree, stepped once per frame, fed with the pointer
// in scene coordinates (points, origin at the view's top left, y down) and asked when it may
// sleep. The view reads the clock and the pointer from the scene's surroundings.
#pragma once

#include "art/Vec2.h"
#include "scene/HitArea.h"
#include "scene/layers/Layer.h"

#include <QMenu>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class Surroundings;

class OverlayScene {
public:
    virtual ~OverlayScene() = default;

    // The scene's layer tree.
    virtual const Layer::Ptr& root() const = 0;
    // The world the scene lives in: its clock and its pointer.
    virtual Surroundings& surroundings() const = 0;
    // Advance and draw one frame.
    virtual void step(double dt, double now, Vec2 mouse, Vec2 mouseVel) = 0;
    // Whether the scene wants mouse events at this point (elsewhere clicks fall through).
    virtual bool wantsMouse(Vec2 p) = 0;
    // Where it wants them, as it stands after the last step: the window's input region.
    virtual HitArea hitArea() const = 0;
    virtual void mouseDown(Vec2 p) = 0;
    virtual void mouseDragged(Vec2 p) = 0;
    virtual void mouseUp(Vec2 p) = 0;
    // The menu for a right click, or none; the caller owns it.
    virtual std::unique_ptr<QMenu> contextMenu(Vec2 p) = 0;
    // The scene needs no frames.
    virtual bool isIdle() const = 0;
    // While idle, where the pointer may soon matter.
    virtual QRectF attentionZone() const = 0;
    // While idle, the time at which the scene needs a frame again.
    virtual std::optional<double> nextDeadline() const = 0;
    // True once after every step that changed the layers, so the host repaints only then.
    virtual bool takeRedraw() = 0;
    // The name the frame statistics print for the scene.
    virtual const char* typeName() const = 0;

    // Set by the host; the scene calls it when it needs frames.
    std::function<void()> wake;
};
