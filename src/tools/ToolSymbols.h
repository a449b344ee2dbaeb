// Our own vector drawings for the places where the tools' mock desktops would show another
// system's symbols, so no picture carries a vendor's mark.
#pragma once

#include "model/RGBA.h"

#include <QRectF>

class Canvas;

namespace ToolSymbols {

// The desktop's launcher mark at the left end of a mock menu bar: a three-by-three grid of
// dots, standing where a glyph of the tool font at `size` would be drawn into `textRect`,
// centred on the cap height of the bar's other texts.
void launcher(Canvas& ctx, const QRectF& textRect, double size, const RGBA& color);

} // namespace ToolSymbols
