// The ranges of the settings window's sliders. The model stores whatever it is given; code that
// sizes something from a stored value (a lamp, a sprite set, a preview, a window) brings it into
// these ranges at the point of use, so a hand-edited file can't ask for a huge or negative buffer.
#pragma once

#include <algorithm>
#include <cmath>

struct SettingsRange {
    double lo;
    double hi;

    // `v` inside the range (an infinity goes to the nearer end); not a number becomes
    // `fallback`.
    constexpr double clamp(double v, double fallback) const
    {
        if (std::isnan(v))
            v = fallback;
        return std::min(std::max(v, lo), hi);
    }
};

namespace SettingsRanges {

inline constexpr SettingsRange gourdletSize{70, 170};
inline constexpr SettingsRange gourdletCord{12, 140};
inline constexpr SettingsRange bulbScale{0.6, 1.6};
inline constexpr SettingsRange bulbCord{10, 140};
inline constexpr SettingsRange handleCord{20, 160};
inline constexpr SettingsRange hideDelay{2, 30};
inline constexpr SettingsRange unit{0, 1};
// "From the right": 30 to the menu-bar screen's width minus 30 (at least 30, so a screen
// narrower than 60 points still gives a range).
inline constexpr double offsetMargin = 30;
constexpr SettingsRange offset(double screenWidth)
{
    return {offsetMargin, std::max(offsetMargin, screenWidth - offsetMargin)};
}

} // namespace SettingsRanges
