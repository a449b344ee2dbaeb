// The shape of the pull handle.
#pragma once

#include "model/OptionTable.h"

#include <cstdint>

// Wraps its enum by implicit conversion in both directions, with ring as the default value.
class HandleShape {
public:
    enum class Value : std::uint8_t { ring, toggle, bell, acorn };
    using enum Value;

    constexpr HandleShape(Value v = ring) noexcept
        : v(v)
    {
    }
    constexpr operator Value() const noexcept { return v; }

    // The array size is written by hand, so a new shape changes it along with the list.
    static constexpr std::array<HandleShape, 4> allCases() { return {ring, toggle, bell, acorn}; }
    static std::optional<HandleShape> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

private:
    Value v;
};
