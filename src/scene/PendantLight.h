// A lamp's light: on or off, the amount the drawing shows as it fades in and out, when it was
// last switched on (for the ignition sputter and the rest rule), the glow strength and the
// candle flicker. Plain C++.
#pragma once

#include "scene/FlickerTrack.h"

struct PendantLight {
    explicit PendantLight(bool on)
        : lit(on)
        , amount(on ? 1 : 0)
    {
    }

    bool lit;
    // The eased light amount, 0...1.
    double amount;
    // Clock time of the last switch on.
    double igniteT = -10;
    double glow = 0.85;
    FlickerTrack flicker{0.6};

    // One frame of fading towards the light's state; a Gourdlet fades slower than the others.
    void fade(double dt, bool gourdlet);
    // The Gourdlet's ignition sputter at `now`: noise between about half and full for 0.9 s
    // after it was lit, then 1.
    double sputter(double now) const;
    // Faded in or out completely, and lit more than a second ago.
    bool isSettled(double now) const;
    // Takes the faded state at once.
    void settle() { amount = lit ? 1 : 0; }
};
