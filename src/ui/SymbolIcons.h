// The small line drawings on the settings tabs (flame, light bulb, pointing hand, gear), drawn
// in code at whatever size and pixel ratio they are shown, in the palette's text colour.
#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QString>

namespace SymbolIcons {

// The icon named by a settings pane's symbol ("flame", "lightbulb", "hand.point.down",
// "gearshape"); an unknown name gives an empty icon.
QIcon icon(const QString& name);

// The drawing in a 24 x 24 box, and whether it is filled (else stroked 1.6 wide).
QPainterPath path(const QString& name, bool* filled = nullptr);

} // namespace SymbolIcons
