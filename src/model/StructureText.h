// Printing of the parts of a lamp's structure string.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace StructureText {

QString part(bool value);
// The shortest decimal text that reads back as the same value; whole numbers in plain digits
// ending in ".0" (150.0, 100000.0).
QString part(double value);
QString part(std::int64_t value);
// An option prints as its case name, which is its raw value.
template <typename Option>
requires requires(Option o)
{
    o.rawValue();
}
QString part(Option option)
{
    return option.rawValue();
}

template <typename... Parts>
QString join(const Parts&... parts)
{
    return QStringList{part(parts)...}.join(QLatin1Char('|'));
}

} // namespace StructureText
