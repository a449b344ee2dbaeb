#include "model/GourdletSkin.h"

#include "model/L10n.h"

namespace {

struct Row {
    const char* raw;
    const char* zh;
    const char* en;
};

constexpr Row rows[] = {
    {"orange", "经典橙", "Classic orange"},
    {"cinderella", "灰姑娘红", "Cinderella red"},
    {"ghost", "幽灵白", "Ghost white"},
    {"heirloom", "老品种花皮", "Heirloom"},
};

} // namespace

std::optional<GourdletSkin> GourdletSkin::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString GourdletSkin::rawValue() const
{
    return QString::fromLatin1(rows[static_cast<int>(v)].raw);
}

QString GourdletSkin::title() const
{
    const Row& row = rows[static_cast<int>(v)];
    return L(QString::fromUtf8(row.zh), QString::fromUtf8(row.en));
}
