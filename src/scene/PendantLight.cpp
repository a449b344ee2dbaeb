/*
 * Eases the shown amount towards the on/off state frame by frame and works out the ignition
 * sputter and the settled test from the time since igniteT.
 */
#include "scene/PendantLight.h"

#include "art/Math.h"

#include <algorithm>
#include <cmath>

void PendantLight::fade(double dt, bool gourdlet)
{
    const double target = lit ? 1 : 0;
    double rate;
    if (gourdlet)
        rate = lit ? 4 : 5;
    else
        rate = lit ? 16 : 7;
    // The cap at 1 stops a long frame from overshooting: at rate 16, a dt of 0.0625 s or more
    // lands exactly on the target.
    amount += (target - amount) * std::min(dt * rate, 1.0);
}

double PendantLight::sputter(double now) const
{
    const double s = now - igniteT;
    double h = 1;
    if (s < 0.9) {
        const double flutter = std::min(0.45 + 0.55 * noise1(30 * now, 4) * smoothstep(0, 0.9, s) +
                                            0.4 * smoothstep(0.4, 0.9, s),
                                        1.0);
        h = lerp(flutter, 1, smoothstep(0.7, 0.9, s));
    }
    return h;
}

bool PendantLight::isSettled(double now) const
{
    return std::abs(amount - (lit ? 1 : 0)) < 0.002 && now - igniteT > 1;
}
