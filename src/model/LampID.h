// Which of the three lamps is meant. Its raw value names the lamp in the stored settings, the
// settings tabs, the switch actions and file names.
#pragma once

#include "model/OptionTable.h"

#include <cstdint>

class LampID {
public:
    enum class Value : std::uint8_t { gourdlet, bulb, handle };
    using enum Value;

    constexpr LampID(Value v = gourdlet) noexcept
        : v(v)
    {
    }
    constexpr operator Value() const noexcept { return v; }

    static constexpr std::array<LampID, 3> allCases() { return {gourdlet, bulb, handle}; }
    static std::optional<LampID> fromRawValue(const QString& raw);

    QString rawValue() const;

private:
    Value v;
};
