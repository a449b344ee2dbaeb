/*
 * Feeds stored JSON to AppSettings::load and checks the resulting value, then checks the text that
 * encode produces. Loading keeps the default for a missing key and ignores unknown keys, but a
 * known key with an unacceptable value turns the whole result into the defaults. The table test
 * edits a default AppSettings into the expected value and compares whole structs, so a stray
 * change in an unrelated field fails too. The later tests join both directions by encoding a value
 * and loading it again, and parse the stored text on their own to fix its keys and types.
 */
#include "model/AppSettings.h"

#include "Printing.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace {

// The text ends at its first zero byte, so a row cannot hold one. An empty row still passes a
// present, empty array, which is a different input from the nullopt used in
// NoDataGivesTheDefaults.
AppSettings loadText(const char* json)
{
    return AppSettings::load(QByteArray(json));
}

} // namespace

TEST(SettingsLoad, ReadsWhatItCanAndFallsBackAsAWhole)
{
    struct Case {
        const char* stored;
        std::function<void(AppSettings&)> expected; // applied to the defaults
    };
    // Leaves the expected value at the defaults. Rows that use it to show a full fallback mostly
    // carry "sound":false as well: sound is true by default, so a loader that kept the good part
    // would differ from the expected value.
    const auto defaults = [](AppSettings&) {};
    // Seeds must be exact 64-bit integers. 4.2e1 is exactly 42 and passes, 11.5 is not whole, and
    // 9223372036854775808 is one above the maximum. 9007199254740993.0 is 2^53 + 1, which a double
    // cannot hold, so reading it as a real number would change the seed, and it is refused.
    const Case cases[] = {
        {"{}", defaults},
        {R"({"bulb":{"enabled":true}})", [](AppSettings& s) { s.bulb.enabled = true; }},
        {R"({"gourdlet":{"seed":42,"colour":"blue"}})",
         [](AppSettings& s) { s.gourdlet.seed = 42; }},
        {R"({"extra":{"volume":0.1},"volume":0.25})", [](AppSettings& s) { s.volume = 0.25; }},
        {R"({"gourdlet":{"action":{"kind":"teleport","a":"rm -rf ~/tmp"}}})",
         [](AppSettings& s) {
             // An unknown kind is the exception among the names: it becomes none and the rest of
             // the action is kept, whereas an unknown language or theme discards everything. A
             // kind that is not text, such as 3, still discards everything.
             s.gourdlet.action = LampAction{.kind = ActionKind::none, .a = "rm -rf ~/tmp"};
         }},
        {R"({"handle":{"action":{"kind":"shell","b":"say off"},"shape":"bell"},"language":"zh"})",
         [](AppSettings& s) {
             s.handle.action = LampAction{.kind = ActionKind::shell, .b = "say off"};
             s.handle.shape = HandleShape::bell;
             s.language = AppLanguage::zh;
         }},
        // Numbers in any valid JSON form; whole numbers with a fraction still make a seed.
        {R"({"hideDelay":2,"volume":5E-1,"gourdlet":{"seed":4.2e1,"offset":-1e300}})",
         [](AppSettings& s) {
             // The stored 2 has no fraction but still fills a floating-point field.
             s.hideDelay = 2;
             s.volume = 0.5;
             s.gourdlet.seed = 42;
             s.gourdlet.offset = -1e300;
         }},
        // Nothing is clamped.
        {R"({"volume":7,"bulb":{"scale":-2,"cord":100000}})",
         [](AppSettings& s) {
             s.volume = 7;
             s.bulb.scale = -2;
             s.bulb.cord = 100000;
         }},
        {R"({"gourdlet":{"seed":9223372036854775807},"bulb":{"action":{"shortcutOn":"灯\n\"开\""}}})",
         [](AppSettings& s) {
             // The largest seed has to be read as an integer. As a double it would round up to
             // 9223372036854775808 and no longer fit.
             s.gourdlet.seed = std::numeric_limits<std::int64_t>::max();
             // The row is a raw literal, so the JSON parser itself sees the escapes \n and \". The
             // expected text holds the real newline and quotes they stand for.
             s.bulb.action.shortcutOn = "灯\n\"开\"";
         }},
        {R"({"gourdlet":{"seed":-9223372036854775808}})",
         [](AppSettings& s) { s.gourdlet.seed = std::numeric_limits<std::int64_t>::min(); }},

        // Any one bad value discards everything, including the good values beside it.
        {R"({"volume":"loud","sound":false})", defaults},
        {R"({"hideDelay":null,"sound":false})", defaults},
        {R"({"autoHide":1,"sound":false})", defaults},
        {R"({"language":"fr","sound":false})", defaults},
        {R"({"language":"ZH","sound":false})", defaults},
        {R"({"gourdlet":{"theme":"neon"},"sound":false})", defaults},
        {R"({"bulb":{"cordStyle":"Jute"},"sound":false})", defaults},
        {R"({"handle":null,"sound":false})", defaults},
        {R"({"handle":3,"sound":false})", defaults},
        {R"({"handle":[],"sound":false})", defaults},
        {R"({"gourdlet":{"action":{"kind":3}},"sound":false})", defaults},
        {R"({"gourdlet":{"action":"shell"},"sound":false})", defaults},
        {R"({"gourdlet":{"seed":11.5},"sound":false})", defaults},
        {R"({"gourdlet":{"seed":9223372036854775808},"sound":false})", defaults},
        {R"({"gourdlet":{"seed":-9223372036854775809},"sound":false})", defaults},
        {R"({"gourdlet":{"seed":1e19},"sound":false})", defaults},
        {R"({"gourdlet":{"seed":9007199254740993.0},"sound":false})", defaults},
        {R"({"gourdlet":{"seed":"11"},"sound":false})", defaults},
        {R"({"gourdlet":{"lit":"true"},"sound":false})", defaults},
        {R"({"volume":1e999,"sound":false})", defaults},
        {R"({"volume":-1e999,"sound":false})", defaults},
        {R"({"volume":NaN,"sound":false})", defaults},
        {R"({"volume":Infinity,"sound":false})", defaults},

        // Not a JSON object at all.
        {"", defaults},
        {"[]", defaults},
        {R"("settings")", defaults},
        {"null", defaults},
        {"not json", defaults},
        {R"({"sound":false)", defaults},
        {R"({"sound":false} trailing)", defaults},
        {"{\"sound\":false,\"bulb\":{\"action\":{\"a\":\"\xff\xfe\"}}}", defaults},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so one row's edits cannot leak into the next.
        AppSettings expected;
        c.expected(expected);
        EXPECT_EQ(loadText(c.stored), expected) << c.stored;
    }
}

TEST(SettingsLoad, NoDataGivesTheDefaults)
{
    EXPECT_EQ(AppSettings::load(std::nullopt), AppSettings());
}

TEST(SettingsLoad, WriteThenReadGivesTheSameValue)
{
    AppSettings s;
    EXPECT_EQ(AppSettings::load(s.encode()), s);

    // Values picked to strain the text form: 0.1 + 0.2 needs 17 significant digits to come back
    // exactly, 1e-300 and 1e300 need exponents or very long digits, and the URL mixes quotes, a
    // backslash and characters outside ASCII.
    s.gourdlet = GourdletConfig{
        .enabled = false,
        .offset = 0.1 + 0.2,
        .size = 1e-300,
        .cordStyle = CordStyle::candy,
        .skin = GourdletSkin::heirloom,
        .carve = CarveStyle::mixed,
        .theme = GlowTheme::blood,
        .seed = std::numeric_limits<std::int64_t>::min(),
        .flicker = -0.0,
        .glow = 1e300,
        .action = {.kind = ActionKind::openURL, .a = "https://例子.cn/a b?x=\"1\"&y=\\"},
        .lit = false};
    // The scale literal is already rounded to 9007199254740992 when it becomes a double. That
    // double has to survive, which is why the same digits are fine here and not in a seed.
    s.bulb = BulbConfig{.enabled = true,
                        .scale = 9007199254740993.0,
                        .finish = Finish::oak,
                        .action = {.kind = ActionKind::shell,
                                   .a = "echo on; ls #",
                                   .b = "echo\toff\n",
                                   .shortcutOn = "夜间",
                                   .shortcutOff = "Day"}};
    s.handle = HandleConfig{.shape = HandleShape::toggle,
                            .finish = Finish::porcelain,
                            .action = {.kind = ActionKind::openApp,
                                       .a = "/usr/share/applications/x.desktop",
                                       .quitOnOff = true}};
    s.hideDelay = 0;
    s.volume = 1;
    s.language = AppLanguage::en;
    s.onboarded = true;
    s.gourdlet.seed = std::numeric_limits<std::int64_t>::max();
    const auto bytes = s.encode();
    // Checked before loading, because load also accepts an empty optional and would answer with
    // the defaults, hiding a refused encode behind a confusing mismatch.
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(AppSettings::load(bytes), s);
}

// JSON has no number for NaN or infinity, so encode gives no text at all rather than text that
// load would throw away whole. One nested field and one top-level field are tried.
TEST(SettingsLoad, NumbersThatAreNotFiniteAreNeverWritten)
{
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        AppSettings s;
        s.bulb.scale = bad;
        EXPECT_FALSE(s.encode().has_value());
        // Clears the bad scale, so that hideDelay alone is responsible for the second refusal.
        s = AppSettings();
        s.hideDelay = bad;
        EXPECT_FALSE(s.encode().has_value());
    }
}

TEST(SettingsLoad, DeeplyNestedJunkDoesNotExhaustTheStack)
{
    const int depth = 200000;
    QByteArray junk = "{\"volume\":";
    // The nesting appears twice, under a known key that expects a number and under an unknown key,
    // so that both the reading of fields and the skipping of strangers meet it.
    junk += QByteArray(depth, '[') + QByteArray(depth, ']');
    junk += ",\"unknown\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
    // An array is no volume, hence the defaults. The larger point is that load returns at all:
    // running out of stack would end the whole test program.
    EXPECT_EQ(AppSettings::load(junk), AppSettings());
}

TEST(SettingsLoad, StoredFormHasEveryFieldWithItsJSONType)
{
    const auto bytes = AppSettings().encode();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_FALSE(bytes->contains('\n')); // compact
    const auto json = nlohmann::json::parse(bytes->toStdString());

    using T = nlohmann::json::value_t;
    // Equal sizes plus the presence of each expected key mean the two key sets are identical, so a
    // new field in the stored form fails here until it is listed. Presence is asserted before the
    // lookup because reading a missing key from a const object is undefined.
    auto expectKeys = [](const nlohmann::json& object, std::map<std::string, T> keys) {
        ASSERT_TRUE(object.is_object());
        EXPECT_EQ(object.size(), keys.size());
        for (const auto& [key, type] : keys) {
            ASSERT_TRUE(object.contains(key)) << key;
            // A parsed positive integer is unsigned to the parser; both are integers.
            const T got = object[key].is_number_unsigned() ? T::number_integer : object[key].type();
            EXPECT_EQ(got, type) << key;
        }
    };
    const std::map<std::string, T> action = {{"kind", T::string},       {"a", T::string},
                                             {"b", T::string},          {"quitOnOff", T::boolean},
                                             {"shortcutOn", T::string}, {"shortcutOff", T::string}};
    // The parser tells 5.0 from 5, so a number_float entry also demands that whole values are
    // written with a fraction or an exponent. The default hideDelay of 5 would otherwise arrive as
    // an integer.
    expectKeys(json, {{"gourdlet", T::object},
                      {"bulb", T::object},
                      {"handle", T::object},
                      {"autoHide", T::boolean},
                      {"hideDelay", T::number_float},
                      {"belowMenuBar", T::boolean},
                      {"sound", T::boolean},
                      {"volume", T::number_float},
                      {"language", T::string},
                      {"onboarded", T::boolean}});
    expectKeys(json["gourdlet"], {{"enabled", T::boolean},
                                  {"offset", T::number_float},
                                  {"size", T::number_float},
                                  {"cord", T::number_float},
                                  {"cordStyle", T::string},
                                  {"skin", T::string},
                                  {"carve", T::string},
                                  {"theme", T::string},
                                  {"seed", T::number_integer},
                                  {"flicker", T::number_float},
                                  {"glow", T::number_float},
                                  {"action", T::object},
                                  {"lit", T::boolean}});
    expectKeys(json["bulb"], {{"enabled", T::boolean},
                              {"offset", T::number_float},
                              {"scale", T::number_float},
                              {"cord", T::number_float},
                              {"finish", T::string},
                              {"cordStyle", T::string},
                              {"action", T::object},
                              {"lit", T::boolean}});
    expectKeys(json["handle"], {{"enabled", T::boolean},
                                {"offset", T::number_float},
                                {"cord", T::number_float},
                                {"shape", T::string},
                                {"finish", T::string},
                                {"cordStyle", T::string},
                                {"action", T::object},
                                {"lit", T::boolean}});
    // The three lamps store their actions in the same shape, so one key table serves them all.
    for (const char* lamp : {"gourdlet", "bulb", "handle"})
        expectKeys(json[lamp]["action"], action);

    EXPECT_EQ(json["gourdlet"]["seed"], 11);
    EXPECT_EQ(json["gourdlet"]["cordStyle"], "jute");
    EXPECT_EQ(json["gourdlet"]["action"]["kind"], "darkMode");
    EXPECT_EQ(json["handle"]["action"]["kind"], "keepAwake");
    EXPECT_EQ(json["language"], "system");
}
