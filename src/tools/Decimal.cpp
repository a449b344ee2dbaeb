/*
 * Converts between doubles and text with from_chars and to_chars, which ignore the locale; parse
 * accepts only text that is a number to its last character.
 */
#include "tools/Decimal.h"

#include <charconv>
#include <cmath>

namespace Decimal {

std::optional<double> parse(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    // from_chars refuses a leading plus, so one is removed, but not before another sign: "+-4"
    // still fails.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "2,9" stops at the comma and is rejected, not read as 2.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string fixed(double value, int decimals, int width)
{
    // The largest double has 309 digits before the point, which with sign and point leaves room
    // for 89 decimals.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    if (std::isfinite(value)) {
        // Zeros go in after the sign: -3.5 with one decimal and width 6 becomes "-003.5".
        // Infinities and NaN stay unpadded.
        const std::size_t digits = text.front() == '-' ? 1 : 0;
        if (text.size() < std::size_t(width))
            text.insert(digits, std::size_t(width) - text.size(), '0');
    }
    return text;
}

std::string shortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace Decimal
