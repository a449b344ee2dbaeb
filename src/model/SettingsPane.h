// The tabs of the settings window. The three lamp tabs share their raw values with `LampID`,
// which is how a lamp opens its own tab.
#pragma once

#include "model/OptionTable.h"

#include <cstdint>

class SettingsPane {
public:
    enum class Value : std::uint8_t { gourdlet, bulb, handle, general };
    using enum Value;

    constexpr SettingsPane(Value v = gourdlet) noexcept
        : v(v)
    {
    }
    constexpr operator Value() const noexcept { return v; }

    static constexpr std::array<SettingsPane, 4> allCases()
    {
        return {gourdlet, bulb, handle, general};
    }
    static std::optional<SettingsPane> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    // Name of the symbol image drawn on the tab.
    QString icon() const;

private:
    Value v;
};
