#include "model/CarveStyle.h"

#include "model/L10n.h"

namespace {

struct Row {
    const char* raw;
    const char* zh;
    const char* en;
};

constexpr Row rows[] = {
    {"classic", "经典三角眼", "Classic"},
    {"spooky", "獠牙鬼脸", "Spooky"},
    {"cute", "圆眼笑脸", "Cute"},
    {"mixed", "随缘", "Surprise me"},
};

} // namespace

std::optional<CarveStyle> CarveStyle::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString CarveStyle::rawValue() const
{
    return QString::fromLatin1(rows[static_cast<int>(v)].raw);
}

QString CarveStyle::title() const
{
    const Row& row = rows[static_cast<int>(v)];
    return L(QString::fromUtf8(row.zh), QString::fromUtf8(row.en));
}
