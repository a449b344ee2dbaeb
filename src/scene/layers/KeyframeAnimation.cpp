/*
 * Places a clock time along the evenly spaced key values and blends the two nearest linearly, and
 * tells whether that result can still change.
 */
#include "scene/layers/KeyframeAnimation.h"

#include <algorithm>
#include <cmath>

std::optional<double> KeyframeAnimation::valueAt(double now) const
{
    if (values.empty())
        return std::nullopt;
    double t = now - beginTime;
    if (t < 0)
        return std::nullopt;
    if (values.size() == 1 || duration <= 0)
        return values.back();
    double phase;
    if (repeatForever) {
        phase = std::fmod(t, duration) / duration;
    } else if (t >= duration) {
        if (removedOnCompletion)
            return std::nullopt;
        return values.back();
    } else {
        phase = t / duration;
    }
    const double pos = phase * double(values.size() - 1);
    // With values {0, 1, 0} and duration 2, t = 0.5 gives pos 0.5, i 0 and the result 0.5. The cap
    // keeps i + 1 inside the list should pos round up to the last index.
    const size_t i = std::min(size_t(pos), values.size() - 2);
    const double f = pos - double(i);
    return values[i] + (values[i + 1] - values[i]) * f;
}

bool KeyframeAnimation::runningAt(double now) const
{
    if (values.size() < 2)
        return false;
    // Also true before beginTime, as the change is still to come.
    return repeatForever || now - beginTime < duration;
}
