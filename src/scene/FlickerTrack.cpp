/*
 * Mixes three noise waves into one brightness and keeps a loop of it, which setAmount() empties
 * and values() refills.
 */
#include "scene/FlickerTrack.h"

#include "art/Math.h"

double FlickerTrack::flick(double t, double amount)
{
    const double n = 0.45 * noise1(7 * t, 1) + 0.3 * noise1(17 * t, 2) + 0.25 * noise1(2.1 * t, 3);
    return clamp(1 - amount * 0.75 * n, 0.0, 1.2);
}

bool FlickerTrack::setAmount(double amount)
{
    if (amount == amount_)
        return false;
    amount_ = amount;
    track.reset();
    return true;
}

const std::vector<double>& FlickerTrack::values() const
{
    if (!track) {
        std::vector<double> v(721);
        for (int i = 0; i <= 720; ++i) {
            const double t = i / 30.0;
            // At i = 720, t is 24 and the blend is complete, giving flick(0), the first value: the
            // loop closes without a jump.
            v[size_t(i)] = lerp(flick(t, amount_), flick(t - 24, amount_), smoothstep(23, 24, t));
        }
        track = std::move(v);
    }
    return *track;
}
