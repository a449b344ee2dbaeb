// The fonts the tool modes draw text with: Inter for the system font, Inter Display for the
// display face, Noto Sans CJK SC for Chinese and Noto Color Emoji, loaded from their files so a
// picture comes out the same on every machine that has the README's packages.
#pragma once

#include "model/RGBA.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPaintDevice;
class QPainter;

namespace ToolFonts {

enum class Weight { regular, medium, semibold, bold };

// A font of `size` drawing units (points of the canvas the painter draws in, whatever the
// device's dots per inch), in the system face or, with `display`, the display face.
QFont font(double size, Weight weight, const QPaintDevice& device, bool display = false);

// The system face at `points` points, as the application font of the windows a tool mode
// draws (widgets measure it at their screen's dots per inch).
QFont windowFont(double points);

// Draws the text in the painter's canvas units with its first line at the top of `rect`, aligned
// left, centred or right; what does not fit is cut off.
void drawText(QPainter& painter, const QString& text, const QFont& font, const RGBA& color,
              const QRectF& rect, Qt::Alignment align = Qt::AlignLeft);

} // namespace ToolFonts
