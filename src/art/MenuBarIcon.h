// The tray icon, also drawn in the teaser video's mock top bar: a small carved gourd drawn in code,
// 18 x 18 points.
#pragma once

#include <QColor>
#include <QImage>

namespace MenuBarIcon {

// The icon at the given pixel scale: the gourd's body and stem filled in `color`, its eyes and
// mouth cut out as transparent holes.
QImage image(double scale, const QColor& color = Qt::black);

} // namespace MenuBarIcon
