/*
 * Looks up the stored name and title of each language choice in a table whose rows must follow the
 * order of Value, since the enumerator's number is the index.
 */
#include "model/AppLanguage.h"

namespace {

// "中文" and "English" name themselves in either language.
constexpr OptionNames rows[] = {
    {"system", "跟随系统", "System"},
    {"zh", "中文", "中文"},
    {"en", "English", "English"},
};

} // namespace

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString AppLanguage::rawValue() const
{
    return rows[static_cast<int>(v)].rawValue();
}

QString AppLanguage::title() const
{
    return rows[static_cast<int>(v)].title();
}
