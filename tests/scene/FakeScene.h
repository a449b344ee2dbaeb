// A stand-in scene for the frame loop and the pointer watcher: it wants the pointer inside
// `spot` (or everywhere), is idle when told, and writes down its steps and presses.
#pragma once

#include "scene/OverlayScene.h"
#include "scene/Surroundings.h"

#include <QMenu>

#include <memory>
#include <optional>
#include <vector>

struct FakeScene : OverlayScene {
    explicit FakeScene(std::shared_ptr<Surroundings> world)
        : world(std::move(world))
    {
    }

    std::shared_ptr<Surroundings> world;
    Layer::Ptr tree = Layer::make();
    std::vector<double> dts;
    std::vector<Vec2> mice;
    int presses = 0;
    bool idle = false;
    // Every step changes the layers.
    bool redraws = false;
    bool wantsAll = false;
    QRectF spot;
    QRectF zone;
    std::optional<double> due;

    const Layer::Ptr& root() const override { return tree; }
    Surroundings& surroundings() const override { return *world; }
    void step(double dt, double, Vec2 mouse, Vec2) override
    {
        dts.push_back(dt);
        mice.push_back(mouse);
    }
    bool wantsMouse(Vec2 p) override { return wantsAll || spot.contains(p.point()); }
    HitArea hitArea() const override
    {
        HitArea area;
        if (wantsAll)
            area.add(HitArea::box(Vec2(-1e6, -1e6), Vec2(1e6, 1e6), 0));
        else if (!spot.isEmpty())
            area.add(HitArea::box(Vec2(spot.topLeft()), Vec2(spot.bottomRight()), 0));
        return area;
    }
    void mouseDown(Vec2) override { ++presses; }
    void mouseDragged(Vec2) override {}
    void mouseUp(Vec2) override {}
    std::unique_ptr<QMenu> contextMenu(Vec2) override { return nullptr; }
    bool isIdle() const override { return idle; }
    QRectF attentionZone() const override { return zone; }
    std::optional<double> nextDeadline() const override { return due; }
    bool takeRedraw() override { return redraws; }
    const char* typeName() const override { return "FakeScene"; }
};
