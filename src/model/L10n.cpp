/*
 * Decides between Chinese and English text from one process-wide choice and, when that is
 * `system`, from the locale variables. L() asks isChinese(), which builds the preferred-language
 * list and looks at its first tag. The overloads that take their input as arguments hold the rules
 * and leave the shared choice alone.
 */
#include "model/L10n.h"

#include <QtGlobal>

namespace {

AppLanguage currentOverride = AppLanguage::system;

// "zh_CN.UTF-8@euro" -> "zh-CN"
QString languageTag(const QString& localeName)
{
    QString tag = localeName;
    const qsizetype modifier = tag.indexOf(QLatin1Char('@'));
    if (modifier >= 0)
        tag.truncate(modifier);
    const qsizetype codeset = tag.indexOf(QLatin1Char('.'));
    if (codeset >= 0)
        tag.truncate(codeset);
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    return tag.trimmed();
}

// Expects a tag already stripped by languageTag(), so "C.UTF-8" arrives as "C". Unset variables
// arrive empty and count as C too.
bool isCLocale(const QString& tag)
{
    return tag.isEmpty() || tag == QLatin1String("C") || tag == QLatin1String("POSIX");
}

} // namespace

AppLanguage L10n::override()
{
    return currentOverride;
}

void L10n::setOverride(AppLanguage language)
{
    currentOverride = language;
}

bool L10n::isChinese()
{
    // An explicit choice needs no list, so the environment is not read.
    if (currentOverride != AppLanguage::system)
        return isChinese(currentOverride, {});
    return isChinese(currentOverride, preferredLanguages());
}

bool L10n::isChinese(AppLanguage choice, const QStringList& preferredLanguages)
{
    switch (choice) {
    case AppLanguage::zh:
        return true;
    case AppLanguage::en:
        return false;
    case AppLanguage::system:
        break;
    }
    // The prefix covers "zh-CN" and "zh-TW" alike; an empty list means English.
    return !preferredLanguages.isEmpty() &&
           preferredLanguages.first().startsWith(QLatin1String("zh"));
}

QStringList L10n::preferredLanguages()
{
    return preferredLanguages([](const char* name) { return qEnvironmentVariable(name); });
}

QStringList L10n::preferredLanguages(const std::function<QString(const char* name)>& lookup)
{
    const QString lcAll = lookup("LC_ALL");
    const QString lcMessages = lookup("LC_MESSAGES");
    const QString lang = lookup("LANG");

    // The locale that decides messages is the first of these that is set; gettext ignores
    // LANGUAGE while that locale is C or POSIX, and so do we.
    QString messagesLocale = !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;

    QStringList tags;
    auto add = [&tags](const QString& localeName) {
        const QString tag = languageTag(localeName);
        // A repeated tag keeps its first, most preferred place.
        if (!isCLocale(tag) && !tags.contains(tag))
            tags.append(tag);
    };
    // With LANGUAGE "de:en_US" and only LANG set, to "zh_CN.UTF-8", the list is de, en-US, zh-CN,
    // and `system` gives English.
    if (!isCLocale(languageTag(messagesLocale))) {
        const QStringList languages =
            lookup("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString& language : languages)
            add(language);
    }
    add(lcAll);
    add(lcMessages);
    add(lang);
    return tags;
}

QString L(const QString& zh, const QString& en)
{
    return L10n::isChinese() ? zh : en;
}
