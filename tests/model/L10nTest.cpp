/*
 * Checks how the interface language is chosen: from an explicit setting, or else from the first
 * language the locale variables prefer. The rule and the parsing of variables are tested with
 * values passed in, so those tests do not depend on the machine's locale. The lookup test changes
 * the real environment and puts it back. The override is shared by the whole process, so the
 * fixture resets it around each test.
 */
#include "model/L10n.h"

#include "Printing.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// Each test starts and ends following the system, as a new process does.
class Language : public testing::Test {
protected:
    void SetUp() override { L10n::setOverride(AppLanguage::system); }
    void TearDown() override { L10n::setOverride(AppLanguage::system); }
};

QStringList fromVariables(const QHash<QString, QString>& variables)
{
    // Stands in for reading the environment: a variable missing from the table comes back as a
    // null string.
    return L10n::preferredLanguages(
        [&](const char* name) { return variables.value(QString::fromLatin1(name)); });
}

} // namespace

TEST_F(Language, RuleByChoiceAndPreferredLanguages)
{
    struct Case {
        AppLanguage choice;
        QStringList preferred;
        bool chinese;
    };
    // An explicit choice ignores the list. Following the system looks at the first tag, and an
    // empty list counts as not Chinese.
    const Case cases[] = {
        {AppLanguage::system, {"zh-Hant-TW", "en-US"}, true},
        {AppLanguage::system, {"en-GB", "zh-Hans-CN"}, false}, // only the first tag counts
        {AppLanguage::system, {}, false},
        {AppLanguage::system, {"zh"}, true},
        {AppLanguage::system, {"ZH-CN"}, false}, // the prefix test is case-sensitive
        {AppLanguage::zh, {"en-US", "en-GB"}, true},
        {AppLanguage::en, {"zh-CN"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(L10n::isChinese(c.choice, c.preferred), c.chinese)
            << c.choice.rawValue().toStdString() << " " << c.preferred.join(',').toStdString();
    }
}

TEST_F(Language, PreferredLanguagesFromLocaleVariables)
{
    struct Case {
        QHash<QString, QString> variables;
        QStringList tags;
    };
    // Tags come from LANGUAGE, LC_ALL, LC_MESSAGES and LANG in that order, without repeats. The
    // encoding and modifier are cut off and the underscore becomes a hyphen, so de_DE.UTF-8@euro
    // gives de-DE. In the POSIX row LC_ALL rules out LANGUAGE and adds no tag itself, yet LANG
    // still adds en-US.
    const Case cases[] = {
        {{}, {}},
        {{{"LANG", "zh_CN.UTF-8"}}, {"zh-CN"}},
        {{{"LANG", "de_DE.UTF-8@euro"}}, {"de-DE"}},
        {{{"LANGUAGE", "zh_TW:en_US"}, {"LANG", "en_GB.UTF-8"}}, {"zh-TW", "en-US", "en-GB"}},
        // LANGUAGE is ignored while the messages locale is C or POSIX, or not set at all.
        {{{"LANGUAGE", "zh_CN"}, {"LANG", "C"}}, {}},
        {{{"LANGUAGE", "zh_CN"}, {"LC_ALL", "POSIX"}, {"LANG", "en_US"}}, {"en-US"}},
        {{{"LANGUAGE", "zh_CN"}, {"LANG", "C.UTF-8"}}, {}},
        {{{"LANGUAGE", "zh_CN"}}, {}},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "zh_CN.UTF-8"}},
         {"en-US", "zh-CN"}},
        {{{"LC_MESSAGES", "zh_HK"}, {"LANG", "en_US"}}, {"zh-HK", "en-US"}},
    };
    for (const Case& c : cases) {
        QStringList names;
        for (auto it = c.variables.begin(); it != c.variables.end(); ++it)
            names << it.key() + "=" + it.value();
        EXPECT_EQ(fromVariables(c.variables), c.tags) << names.join(' ').toStdString();
    }
}

TEST_F(Language, LookupFollowsTheOverrideAndTheEnvironment)
{
    L10n::setOverride(AppLanguage::zh);
    EXPECT_EQ(L("灯泡", "Bulb"), "灯泡");
    L10n::setOverride(AppLanguage::en);
    EXPECT_EQ(L("灯泡", "Bulb"), "Bulb");

    // Following the system reads the environment afresh on every call.
    L10n::setOverride(AppLanguage::system);
    const QByteArray savedLanguage = qgetenv("LANGUAGE");
    const QByteArray savedAll = qgetenv("LC_ALL");
    // A null value means the variable was unset, which differs from set but empty, so it is
    // removed again and not written back as an empty string.
    auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    qputenv("LANGUAGE", "zh_CN");
    // LC_ALL must name a real locale here: under C or POSIX, LANGUAGE would be ignored and the
    // Chinese lookup would fail.
    qputenv("LC_ALL", "en_US.UTF-8");
    EXPECT_EQ(L("灯泡", "Bulb"), "灯泡");
    EXPECT_EQ(AppLanguage(AppLanguage::system).title(), "跟随系统");
    qputenv("LANGUAGE", "en_GB:zh_CN");
    EXPECT_EQ(L("灯泡", "Bulb"), "Bulb");
    EXPECT_EQ(AppLanguage(AppLanguage::system).title(), "System");
    restore("LANGUAGE", savedLanguage);
    restore("LC_ALL", savedAll);
}

TEST_F(Language, TitlesAndRawValues)
{
    for (AppLanguage language : {AppLanguage::zh, AppLanguage::en}) {
        L10n::setOverride(language);
        // The two languages are titled in their own words whatever the override; the system
        // entry's title is translated.
        EXPECT_EQ(AppLanguage(AppLanguage::zh).title(), "中文");
        EXPECT_EQ(AppLanguage(AppLanguage::en).title(), "English");
    }
    L10n::setOverride(AppLanguage::zh);
    EXPECT_EQ(AppLanguage(AppLanguage::system).title(), "跟随系统");
    L10n::setOverride(AppLanguage::en);
    EXPECT_EQ(AppLanguage(AppLanguage::system).title(), "System");

    const auto all = AppLanguage::allCases();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], AppLanguage::system);
    EXPECT_EQ(all[1], AppLanguage::zh);
    EXPECT_EQ(all[2], AppLanguage::en);
    for (AppLanguage language : all)
        EXPECT_EQ(AppLanguage::fromRawValue(language.rawValue()), language);
    for (const char* raw : {"fr", "ZH", "", "System"})
        EXPECT_FALSE(AppLanguage::fromRawValue(raw).has_value()) << raw;
}
