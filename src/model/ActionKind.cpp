/*
 * Gives each action its stored name and its Chinese and English titles from one table.
 */
#include "model/ActionKind.h"

namespace {

// Rows are found by the enumerator's number, so they must keep the order of Value: mute is 4 and
// reads the fifth row.
constexpr OptionNames rows[] = {
    {"none", "不做任何事", "Nothing"},
    {"darkMode", "切换到深色模式", "Switch to Dark Mode"},
    {"lightMode", "切换到浅色模式", "Switch to Light Mode"},
    {"keepAwake", "让电脑保持唤醒", "Keep the computer awake"},
    {"mute", "静音", "Mute sound"},
    {"openApp", "打开一个 App", "Open an app"},
    {"openURL", "打开网页", "Open a website"},
    {"shell", "运行终端命令", "Run a shell command"},
};

} // namespace

std::optional<ActionKind> ActionKind::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString ActionKind::rawValue() const
{
    return rows[static_cast<int>(v)].rawValue();
}

QString ActionKind::title() const
{
    return rows[static_cast<int>(v)].title();
}
