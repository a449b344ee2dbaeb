#include "model/AppLanguage.h"

#include "model/L10n.h"

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString& raw)
{
    return optionFromRawValue(allCases(), raw);
}

QString AppLanguage::rawValue() const
{
    switch (v) {
    case system:
        return QStringLiteral("system");
    case zh:
        return QStringLiteral("zh");
    case en:
        return QStringLiteral("en");
    }
    return {};
}

QString AppLanguage::title() const
{
    switch (v) {
    case system:
        return L("跟随系统", "System");
    case zh:
        return QStringLiteral("中文");
    case en:
        return QStringLiteral("English");
    }
    return {};
}
