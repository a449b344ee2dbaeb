#include "model/StructureText.h"

#include <charconv>
#include <cmath>

QString StructureText::part(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString StructureText::part(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) &&
        !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString StructureText::part(std::int64_t value)
{
    return QString::number(value);
}
