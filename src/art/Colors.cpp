/*
 * Clamps the four double components to 0...1, then narrows them to float for QColor.
 */
#include "art/Colors.h"

#include "art/Math.h"

QColor toQColor(const RGBA& c)
{
    return QColor::fromRgbF(
        static_cast<float>(clamp(c.r, 0.0, 1.0)), static_cast<float>(clamp(c.g, 0.0, 1.0)),
        static_cast<float>(clamp(c.b, 0.0, 1.0)), static_cast<float>(clamp(c.a, 0.0, 1.0)));
}
