// The look of a lamp's cord: its own colour, the braid or stripe drawn over it and its width.
#pragma once

#include "model/OptionTable.h"
#include "model/RGBA.h"

#include <cstdint>

class CordStyle {
public:
    enum class Value : std::uint8_t { black, white, jute, orange, candy };
    using enum Value;

    constexpr CordStyle(Value v = black) noexcept
        : v(v)
    {
    }
    constexpr operator Value() const noexcept { return v; }

    static constexpr std::array<CordStyle, 5> allCases()
    {
        return {black, white, jute, orange, candy};
    }
    static std::optional<CordStyle> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

    RGBA base() const;
    // The colour of the braid or stripe pattern, with its alpha.
    RGBA braid() const;
    // Thickness in points.
    double width() const;

private:
    Value v;
};
