#include "ui/Formats.h"

#include "model/L10n.h"

#include <cmath>

namespace {

// A stored value may be anything a hand edit made of it: keep the text a number.
QString whole(double x)
{
    if (!std::isfinite(x))
        return QString::number(x);
    // + 0.0 turns a negative zero into "0".
    return QString::number(x + 0.0, 'f', 0);
}

} // namespace

QString pt(double x)
{
    return whole(std::round(x)) + QStringLiteral(" pt");
}

QString pct(double x)
{
    return whole(std::round(x * 100)) + QStringLiteral("%");
}

QString seconds(double x)
{
    return whole(std::trunc(x)) + L(" 秒", " s");
}
