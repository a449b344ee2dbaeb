#include "model/ActionKind.h"

#include "model/L10n.h"

namespace {

struct Row {
    const char* raw;
    const char* zh;
    const char* en;
};

constexpr Row rows[] = {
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
    return QString::fromLatin1(rows[static_cast<int>(v)].raw);
}

QString ActionKind::title() const
{
    const Row& row = rows[static_cast<int>(v)];
    return L(QString::fromUtf8(row.zh), QString::fromUtf8(row.en));
}
