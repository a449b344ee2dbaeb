// The candle flicker of a lit Gourdlet: its value at any time for a strength, and the
// 24-second track of 721 values at 30 per second that the looping flicker animations play, the
// last second blended into the first. Plain C++.
#pragma once

#include <optional>
#include <vector>

class FlickerTrack {
public:
    // One flicker value, in 0...1.2, for a strength in 0...1.
    static double flick(double t, double amount);

    explicit FlickerTrack(double amount = 0.6)
        : amount_(amount)
    {
    }

    double amount() const { return amount_; }
    // False when the strength was already so; a new strength drops the track.
    bool setAmount(double amount);
    // The track, computed on first use after every change of strength.
    const std::vector<double>& values() const;

private:
    double amount_;
    mutable std::optional<std::vector<double>> track;
};
