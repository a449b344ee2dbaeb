#include "model/RGBA.h"

#include <algorithm>
#include <cmath>

RGBA RGBA::hsb(double h, double s, double b, double a)
{
    // std::fmod truncates toward zero and keeps the dividend's sign, so -0.25 becomes 0.75.
    const double hue = std::fmod(std::fmod(h, 1.0) + 1.0, 1.0);
    const double sat = std::clamp(s, 0.0, 1.0);
    const double val = std::clamp(b, 0.0, 1.0);

    const double scaled = hue * 6.0;
    const double sector = std::floor(scaled);
    const double f = scaled - sector;
    const double p = val * (1.0 - sat);
    const double q = val * (1.0 - sat * f);
    const double t = val * (1.0 - sat * (1.0 - f));
    // A hue just below 1 can round up to sector 6, which is red again.
    switch (static_cast<int>(sector) % 6) {
    case 0:
        return RGBA(val, t, p, a);
    case 1:
        return RGBA(q, val, p, a);
    case 2:
        return RGBA(p, val, t, a);
    case 3:
        return RGBA(p, q, val, a);
    case 4:
        return RGBA(t, p, val, a);
    default:
        return RGBA(val, p, q, a);
    }
}
