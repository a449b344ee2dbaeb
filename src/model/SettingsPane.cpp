#include "model/SettingsPane.h"

#include "model/L10n.h"

namespace {

struct Row {
    const char* raw;
    const char* zh;
    const char* en;
    const char* icon;
};

constexpr Row rows[] = {
    {"gourdlet", "Gourdlet灯", "Gourdlet", "flame"},
    {"bulb", "灯泡", "Bulb", "lightbulb"},
    {"handle", "拉手", "Pull handle", "hand.point.down"},
    {"general", "通用", "General", "gearshape"},
};

} // namespace

std::optional<SettingsPane> SettingsPane::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString SettingsPane::rawValue() const
{
    return QString::fromLatin1(rows[static_cast<int>(v)].raw);
}

QString SettingsPane::title() const
{
    const Row& row = rows[static_cast<int>(v)];
    return L(QString::fromUtf8(row.zh), QString::fromUtf8(row.en));
}

QString SettingsPane::icon() const
{
    return QString::fromLatin1(rows[static_cast<int>(v)].icon);
}
