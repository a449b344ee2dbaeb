// The globals the overlay windows share: the screen that carries the lamps, the pointer as
// the scene sees it, and the stand-in pointer of scripted self-tests.
#pragma once

#include <QPointF>

#include <optional>

class QScreen;

// The screen that carries the top panel (the first screen, else the primary one); null when
// there is no screen at all.
QScreen* menuBarScreen();

// When set, replaces the real pointer everywhere in the scene; global coordinates in points,
// y down.
extern std::optional<QPointF> fakePointer;

// `fakePointer` when set, else the real pointer position.
QPointF pointerLocation();

// The pixel scale of images made for the lamps: the device pixel ratio of the menu-bar screen
// rounded up, 1 without any screen.
double menuBarScreenScale();
