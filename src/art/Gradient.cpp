#include "art/Gradient.h"

#include "art/Colors.h"

#include <cmath>

Gradient gradient(std::span<const GradientStop> stops)
{
    Gradient g;
    g.stops.reserve(static_cast<qsizetype>(stops.size()));
    for (const GradientStop& s : stops) {
        double at = s.first;
        // Qt keeps one colour per location; two stops at one place make a hard edge, so the
        // second moves up by the smallest step (at the very end, the first moves down).
        if (!g.stops.isEmpty() && at <= g.stops.last().first) {
            if (g.stops.last().first < 1.0) {
                at = std::nextafter(g.stops.last().first, 2.0);
            } else {
                g.stops.last().first = std::nextafter(1.0, 0.0);
                at = 1.0;
            }
        }
        g.stops.append(QGradientStop(at, toQColor(s.second)));
    }
    return g;
}

Gradient gradient(std::initializer_list<GradientStop> stops)
{
    return gradient(std::span<const GradientStop>(stops.begin(), stops.size()));
}
