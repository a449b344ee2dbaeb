// The colour variety of the Gourdlet's skin.
#pragma once

#include "model/OptionTable.h"

#include <cstdint>

// A one-byte value that stands in for its enum and adds the text lookups.
class GourdletSkin {
public:
    // The order is also the table's row order, so a skin inserted midway needs its row at the same
    // place.
    enum class Value : std::uint8_t { orange, cinderella, ghost, heirloom };
    using enum Value;

    constexpr GourdletSkin(Value v = orange) noexcept
        : v(v)
    {
    }
    constexpr operator Value() const noexcept { return v; }

    static constexpr std::array<GourdletSkin, 4> allCases()
    {
        return {orange, cinderella, ghost, heirloom};
    }
    static std::optional<GourdletSkin> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

private:
    Value v;
};
