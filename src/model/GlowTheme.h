// The colour of the light inside the Gourdlet, from the flame outward: core, mid, halo.
#pragma once

#include "model/OptionTable.h"
#include "model/RGBA.h"

#include <cstdint>

class GlowTheme {
public:
    enum class Value : std::uint8_t { candle, ghost, witch, blood };
    using enum Value;

    constexpr GlowTheme(Value v = candle) noexcept
        : v(v)
    {
    }
    constexpr operator Value() const noexcept { return v; }

    static constexpr std::array<GlowTheme, 4> allCases() { return {candle, ghost, witch, blood}; }
    static std::optional<GlowTheme> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

    RGBA core() const;
    RGBA mid() const;
    RGBA halo() const;

private:
    Value v;
};
