// A property animation through evenly spaced key values, evaluated against the scene clock
// each time a layer is drawn.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct KeyframeAnimation {
    // "opacity" or "transform.scale".
    std::string keyPath;
    std::vector<double> values;
    double duration = 1;
    // Absolute clock time at which value 0 is shown.
    double beginTime = 0;
    bool repeatForever = false;
    // When false, a finished animation keeps showing its last value.
    bool removedOnCompletion = true;
    // How often a resting host redraws the animated layer.
    double preferredFps = 15;

    // The animated value at clock time `now`, or nothing when the animation does not apply
    // (not begun yet, finished and removed, or without values).
    std::optional<double> valueAt(double now) const;
    // The animation still changes what is shown at `now` or later.
    bool runningAt(double now) const;
};
