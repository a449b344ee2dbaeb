/*
 * Draws a grid of nine dots as one path, sized and placed by the tool font's metrics so that it
 * lines up with text beside it.
 */
#include "tools/ToolSymbols.h"

#include "art/Canvas.h"
#include "art/Paths.h"
#include "tools/ToolFonts.h"

#include <QFontMetricsF>

namespace ToolSymbols {

void launcher(Canvas& ctx, const QRectF& textRect, double size, const RGBA& color)
{
    const QFontMetricsF metrics(
        ToolFonts::font(size, ToolFonts::Weight::regular, *ctx.painter().device()),
        ctx.painter().device());
    const double side = 0.8 * size;
    // The ascent leads down to the baseline; half the cap height back up is the middle of the
    // capitals.
    const double centerY = textRect.top() + metrics.ascent() - metrics.capHeight() / 2;
    const double left = textRect.left() + 0.08 * size;
    const double top = centerY - side / 2;
    // For size 14 the side is 11.2, the pitch 3.73 and the radius 1.12.
    const double pitch = side / 3;
    const double r = 0.3 * pitch;
    QPainterPath dots;
    dots.setFillRule(Qt::WindingFill);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            dots.addPath(ellipse({left + (col + 0.5) * pitch, top + (row + 0.5) * pitch}, r, r));
    }
    ctx.fill(dots, color);
}

} // namespace ToolSymbols
