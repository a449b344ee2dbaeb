#include "model/HandleShape.h"

#include "model/L10n.h"

namespace {

struct Row {
    const char* raw;
    const char* zh;
    const char* en;
};

constexpr Row rows[] = {
    {"ring", "圆环", "Ring"},
    {"toggle", "木棒横柄", "Toggle bar"},
    {"bell", "铃铛坠", "Bell pull"},
    {"acorn", "橡果坠", "Acorn"},
};

} // namespace

std::optional<HandleShape> HandleShape::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString HandleShape::rawValue() const
{
    return QString::fromLatin1(rows[static_cast<int>(v)].raw);
}

QString HandleShape::title() const
{
    const Row& row = rows[static_cast<int>(v)];
    return L(QString::fromUtf8(row.zh), QString::fromUtf8(row.en));
}
