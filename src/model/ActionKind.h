// What switching a lamp does.
#pragma once

#include "model/OptionTable.h"

#include <cstdint>

// Wraps the enum so that it can have methods, while implicit conversions both ways still let it be
// compared and switched on.
class ActionKind {
public:
    // The numbers index the name table, so a new value needs a row at the same position and an
    // entry in allCases().
    enum class Value : std::uint8_t {
        none,
        darkMode,
        lightMode,
        keepAwake,
        mute,
        openApp,
        openURL,
        shell
    };
    using enum Value;

    constexpr ActionKind(Value v = none) noexcept
        : v(v)
    {
    }
    constexpr operator Value() const noexcept { return v; }

    static constexpr std::array<ActionKind, 8> allCases()
    {
        return {none, darkMode, lightMode, keepAwake, mute, openApp, openURL, shell};
    }
    static std::optional<ActionKind> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;

private:
    Value v;
};
