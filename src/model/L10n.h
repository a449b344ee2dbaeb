// The process-wide language rule behind every user-visible text: each text is written at its
// place of use as a Chinese/English pair and `L` picks one member of it.
#pragma once

#include "model/AppLanguage.h"

#include <QStringList>

#include <functional>

namespace L10n {

// The interface-language choice in force; `system` until someone sets it (the settings store
// does on load and on every change).
AppLanguage override();
void setOverride(AppLanguage language);

// Whether texts are shown in Chinese now; evaluated afresh on every call.
bool isChinese();

// The rule itself: Chinese for `zh`, English for `en`, and for `system` Chinese exactly when
// the first preferred language tag begins with "zh".
bool isChinese(AppLanguage choice, const QStringList& preferredLanguages);

// The user's preferred language tags, most preferred first ("zh-CN", "en-US"), taken from the
// process environment.
QStringList preferredLanguages();

// The same list built from locale variables looked up through `lookup`: LANGUAGE (ignored when
// the locale is C or POSIX), then LC_ALL, LC_MESSAGES and LANG, with codeset and modifier
// stripped and "_" read as "-".
QStringList preferredLanguages(const std::function<QString(const char* name)>& lookup);

} // namespace L10n

// The Chinese text when the interface is Chinese, else the English one.
QString L(const QString& zh, const QString& en);
