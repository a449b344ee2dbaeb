// The real desktop as the lamps see it: media time, the pointer and buttons as the X server
// reports them, the system-panel detector, the shared sound player and the menu-bar screen.
#pragma once

#include "scene/Surroundings.h"

#include <memory>

class DesktopSurroundings : public Surroundings {
public:
    // The one every lamp of the app shares.
    static std::shared_ptr<DesktopSurroundings> shared();

    double now() override;
    QPointF pointer() override;
    bool pointerIsTheMouse() override;
    Qt::MouseButtons pressedButtons() override;
    std::vector<QRectF> panels() override;
    void refreshPanels() override;
    void play(Sounds::Effect effect) override;
    double screenScale() override;
};

// The real desktop with a pointer that a script moves, for self-tests that drive live lamps:
// the frame loops and the pointer watcher see that point and nothing else, and no button
// counts as held.
class ScriptedPointerDesktop : public DesktopSurroundings {
public:
    // Global coordinates (points, y down).
    QPointF at;

    QPointF pointer() override { return at; }
    bool pointerIsTheMouse() override { return false; }
    Qt::MouseButtons pressedButtons() override { return Qt::NoButton; }
};
