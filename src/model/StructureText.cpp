#include "model/StructureText.h"

#include <charconv>
#include <cmath>

QString StructureText::part(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString StructureText::part(double value)
{
    // Whole numbers print in plain digits at any size, where the shortest form of 100000 would
    // be "1e+05"; only fractions keep the exponent form (2.5e-07).
    const bool whole = std::isfinite(value) && std::trunc(value) == value;
    char buffer[512];
    const auto result =
        whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (whole)
        text += QStringLiteral(".0");
    return text;
}

QString StructureText::part(std::int64_t value)
{
    return QString::number(value);
}
