/*
 * Answers a tab's stored name, title and symbol name from one constant table, indexed by the tab's
 * enum value.
 */
#include "model/SettingsPane.h"

namespace {

struct Row {
    OptionNames names;
    const char* icon;
};

// Rows must keep the order of `Value`: general is 3, so it reads the fourth row.
constexpr Row rows[] = {
    {{"gourdlet", "Gourdlet灯", "Gourdlet"}, "flame"},
    {{"bulb", "灯泡", "Bulb"}, "lightbulb"},
    {{"handle", "拉手", "Pull handle"}, "hand.point.down"},
    {{"general", "通用", "General"}, "gearshape"},
};

} // namespace

std::optional<SettingsPane> SettingsPane::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString SettingsPane::rawValue() const
{
    return rows[static_cast<int>(v)].names.rawValue();
}

QString SettingsPane::title() const
{
    return rows[static_cast<int>(v)].names.title();
}

QString SettingsPane::icon() const
{
    return QString::fromLatin1(rows[static_cast<int>(v)].icon);
}
