// The surface of the bulb's socket, the pull handle and the canopy: a gradient of six stops
// that rises to a bright band and falls again.
#pragma once

#include "model/OptionTable.h"
#include "model/RGBA.h"

#include <cstdint>
#include <utility>

class Finish {
public:
    enum class Value : std::uint8_t { black, nickel, brass, copper, porcelain, walnut, oak };
    using enum Value;

    constexpr Finish(Value v = black) noexcept
        : v(v)
    {
    }
    constexpr operator Value() const noexcept { return v; }

    static constexpr std::array<Finish, 7> allCases()
    {
        return {black, nickel, brass, copper, porcelain, walnut, oak};
    }
    static std::optional<Finish> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

    // A gradient stop: location in 0...1 and its colour.
    using Stop = std::pair<double, RGBA>;

    bool isMetal() const;
    bool isWood() const;
    // Six stops in increasing location, the first at 0 and the last at 1.
    const std::array<Stop, 6>& stops() const;

private:
    Value v;
};
