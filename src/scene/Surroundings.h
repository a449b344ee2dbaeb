// What a hanging lamp and the view that hosts it need from the world around them: the clock,
// the pointer and its buttons, the system panels to keep clear of, the sound output and the
// screen's pixel scale. The live app passes the real desktop (DesktopSurroundings); tests, the
// teaser video and scripted runs pass a world of their own (OfflineSurroundings).
#pragma once

#include "scene/sound/Sounds.h"

#include <QPointF>
#include <QRectF>

#include <vector>

class Surroundings {
public:
    virtual ~Surroundings() = default;

    // Seconds on a clock that never jumps: every time stamp of a lamp and of its frame loop.
    virtual double now() = 0;
    // The pointer in global coordinates (points, y down).
    virtual QPointF pointer() = 0;
    // Whether that pointer is the one the X server moves, so its moves make the server's raw
    // motion events.
    virtual bool pointerIsTheMouse() { return false; }
    // The mouse buttons held down anywhere on the desktop.
    virtual Qt::MouseButtons pressedButtons() = 0;
    // The system panels of the last look, in the menu-bar screen's coordinates (points, origin
    // at its top left, y down).
    virtual std::vector<QRectF> panels() = 0;
    // Takes a fresh look at the system panels before it returns (it may block for one poll).
    virtual void refreshPanels() = 0;
    // Plays a switch sound at the output's volume, without waiting for it.
    virtual void play(Sounds::Effect effect) = 0;
    // The pixel scale of the lamps' images: the menu-bar screen's pixel ratio rounded up.
    virtual double screenScale() = 0;
};
