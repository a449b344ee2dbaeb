// The interface-language choice the user stores: follow the system, Chinese or English.
#pragma once

#include "model/OptionTable.h"

#include <cstdint>

class AppLanguage {
public:
    enum class Value : std::uint8_t { system, zh, en };
    using enum Value;

    constexpr AppLanguage(Value v = system) noexcept
        : v(v)
    {
    }
    constexpr operator Value() const noexcept { return v; }

    static constexpr std::array<AppLanguage, 3> allCases() { return {system, zh, en}; }
    static std::optional<AppLanguage> fromRawValue(const QString& raw);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // "中文" and "English" name themselves; the system choice reads in the current language.
    QString title() const;

private:
    Value v;
};
