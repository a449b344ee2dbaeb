// Decimal numbers read from environment variables and printed in file names and progress
// lines. Neither follows the C locale, so a German or French locale changes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Decimal {

// The whole text as a decimal floating-point number ("2.9", "-1", "1e3", "+4", "inf", "nan"),
// spaces around it ignored; nothing when any other character is left over or the number is
// beyond the range of a double.
std::optional<double> parse(std::string_view text);

// Like printf's "%0*.*f": `decimals` digits after the point, padded with zeros after the sign
// to at least `width` characters.
std::string fixed(double value, int decimals, int width = 0);

// The shortest text that reads back as the same number ("3.5", "0.1", "12").
std::string shortest(double value);

} // namespace Decimal
