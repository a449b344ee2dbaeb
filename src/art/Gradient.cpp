#include "art/Gradient.h"

#include "art/Colors.h"

Gradient gradient(std::span<const GradientStop> stops)
{
    Gradient g;
    g.stops.reserve(static_cast<qsizetype>(stops.size()));
    for (const GradientStop& s : stops)
        g.stops.append(QGradientStop(s.first, toQColor(s.second)));
    return g;
}

Gradient gradient(std::initializer_list<GradientStop> stops)
{
    return gradient(std::span<const GradientStop>(stops.begin(), stops.size()));
}
