// The style of the Gourdlet's carved face.
#pragma once

#include "model/OptionTable.h"

#include <cstdint>

// Wraps its enum so that it converts implicitly both ways, compares and switches like the enum,
// and still carries methods.
class CarveStyle {
public:
    enum class Value : std::uint8_t { classic, spooky, cute, mixed };
    using enum Value;

    constexpr CarveStyle(Value v = classic) noexcept
        : v(v)
    {
    }
    constexpr operator Value() const noexcept { return v; }

    // A new style must be added here, in Value and in the table.
    static constexpr std::array<CarveStyle, 4> allCases() { return {classic, spooky, cute, mixed}; }
    static std::optional<CarveStyle> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

private:
    Value v;
};
