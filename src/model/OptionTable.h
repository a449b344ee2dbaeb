// Shared plumbing of the settings' closed vocabularies (lamp ids, appearance options, action
// kinds, languages, panes): their names and titles, lookup by stored name and hashing, so
// every one behaves alike.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>

// The stored name and the two titles of one case: an option's table row starts with them, in
// the order of its cases.
struct OptionNames {
    const char* raw;
    const char* zh;
    const char* en;

    QString rawValue() const { return QString::fromLatin1(raw); }
    // The title in the interface language.
    QString title() const;
};

// A class wrapping one closed enumeration, with its stored name as `rawValue()`.
template <typename T>
concept ModelOption = requires(T t)
{
    typename T::Value;
    {
        t.rawValue()
        } -> std::same_as<QString>;
    {typename T::Value(t)};
};

// The case whose raw value is exactly `raw` (case-sensitive), or nothing.
template <typename Option, std::size_t N>
std::optional<Option> optionFromRawValue(const std::array<Option, N>& cases, const QString& raw)
{
    for (Option c : cases) {
        if (c.rawValue() == raw)
            return c;
    }
    return std::nullopt;
}

template <ModelOption T>
struct std::hash<T> {
    std::size_t operator()(T t) const noexcept
    {
        return std::hash<int>()(static_cast<int>(typename T::Value(t)));
    }
};

template <ModelOption T>
std::size_t qHash(T t, std::size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(typename T::Value(t)), seed);
}
