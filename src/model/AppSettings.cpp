#include "model/AppSettings.h"

#include "model/StructureText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

using json = nlohmann::json;

QString AppSettings::layoutKey() const
{
    return StructureText::part(belowMenuBar);
}

// ---- Writing ------------------------------------------------------------------------------

namespace {

std::string text(const QString& value)
{
    return value.toStdString();
}

struct Writer {
    // JSON has no form for NaN or infinity (the encoder would write null), so such a value
    // makes the whole encoding fail.
    bool finite = true;

    json number(double value)
    {
        if (!std::isfinite(value))
            finite = false;
        return value;
    }

    json action(const LampAction& a)
    {
        json o = json::object();
        o["kind"] = text(a.kind.rawValue());
        o["a"] = text(a.a);
        o["b"] = text(a.b);
        o["quitOnOff"] = a.quitOnOff;
        o["shortcutOn"] = text(a.shortcutOn);
        o["shortcutOff"] = text(a.shortcutOff);
        return o;
    }

    json gourdlet(const GourdletConfig& c)
    {
        json o = json::object();
        o["enabled"] = c.enabled;
        o["offset"] = number(c.offset);
        o["size"] = number(c.size);
        o["cord"] = number(c.cord);
        o["cordStyle"] = text(c.cordStyle.rawValue());
        o["skin"] = text(c.skin.rawValue());
        o["carve"] = text(c.carve.rawValue());
        o["theme"] = text(c.theme.rawValue());
        o["seed"] = c.seed;
        o["flicker"] = number(c.flicker);
        o["glow"] = number(c.glow);
        o["action"] = action(c.action);
        o["lit"] = c.lit;
        return o;
    }

    json bulb(const BulbConfig& c)
    {
        json o = json::object();
        o["enabled"] = c.enabled;
        o["offset"] = number(c.offset);
        o["scale"] = number(c.scale);
        o["cord"] = number(c.cord);
        o["finish"] = text(c.finish.rawValue());
        o["cordStyle"] = text(c.cordStyle.rawValue());
        o["action"] = action(c.action);
        o["lit"] = c.lit;
        return o;
    }

    json handle(const HandleConfig& c)
    {
        json o = json::object();
        o["enabled"] = c.enabled;
        o["offset"] = number(c.offset);
        o["cord"] = number(c.cord);
        o["shape"] = text(c.shape.rawValue());
        o["finish"] = text(c.finish.rawValue());
        o["cordStyle"] = text(c.cordStyle.rawValue());
        o["action"] = action(c.action);
        o["lit"] = c.lit;
        return o;
    }

    json settings(const AppSettings& s)
    {
        json o = json::object();
        o["gourdlet"] = gourdlet(s.gourdlet);
        o["bulb"] = bulb(s.bulb);
        o["handle"] = handle(s.handle);
        o["autoHide"] = s.autoHide;
        o["hideDelay"] = number(s.hideDelay);
        o["belowMenuBar"] = s.belowMenuBar;
        o["sound"] = s.sound;
        o["volume"] = number(s.volume);
        o["language"] = text(s.language.rawValue());
        o["onboarded"] = s.onboarded;
        return o;
    }
};

// ---- Reading ------------------------------------------------------------------------------

// Thrown by the strict reader at the first value it cannot take; the loader then falls back
// to the defaults.
struct Unreadable {};

const json& member(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        throw Unreadable{};
    return *it;
}

const json& object(const json& parent, const char* key)
{
    const json& value = member(parent, key);
    if (!value.is_object())
        throw Unreadable{};
    return value;
}

bool boolean(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_boolean())
        throw Unreadable{};
    return value.get<bool>();
}

double number(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_number())
        throw Unreadable{};
    const double d = value.get<double>();
    // The parser turns a literal too large for a double (1e999) into infinity; such a value
    // could never be saved again, so it is as unreadable as a string would be.
    if (!std::isfinite(d))
        throw Unreadable{};
    return d;
}

std::int64_t integer(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw Unreadable{};
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // A whole number written with a fraction or exponent (42.0, 4.2e1) is still whole, as
        // long as the double it was read into is exact; from 2^53 on it may not be what was
        // written (integers written as such are read exactly).
        const double d = value.get<double>();
        constexpr double exact = 9007199254740992.0; // 2^53
        if (std::trunc(d) == d && std::fabs(d) < exact)
            return static_cast<std::int64_t>(d);
    }
    throw Unreadable{};
}

QString string(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_string())
        throw Unreadable{};
    return QString::fromStdString(value.get_ref<const std::string&>());
}

template <typename Option>
Option option(const json& object, const char* key)
{
    const auto value = Option::fromRawValue(string(object, key));
    if (!value)
        throw Unreadable{};
    return *value;
}

LampAction action(const json& parent, const char* key)
{
    const json& o = object(parent, key);
    LampAction a;
    // Kinds added by a newer build read as "nothing" instead of discarding every setting.
    a.kind = ActionKind::fromRawValue(string(o, "kind")).value_or(ActionKind::none);
    a.a = string(o, "a");
    a.b = string(o, "b");
    a.quitOnOff = boolean(o, "quitOnOff");
    a.shortcutOn = string(o, "shortcutOn");
    a.shortcutOff = string(o, "shortcutOff");
    return a;
}

GourdletConfig gourdlet(const json& parent)
{
    const json& o = object(parent, "gourdlet");
    GourdletConfig c;
    c.enabled = boolean(o, "enabled");
    c.offset = number(o, "offset");
    c.size = number(o, "size");
    c.cord = number(o, "cord");
    c.cordStyle = option<CordStyle>(o, "cordStyle");
    c.skin = option<GourdletSkin>(o, "skin");
    c.carve = option<CarveStyle>(o, "carve");
    c.theme = option<GlowTheme>(o, "theme");
    c.seed = integer(o, "seed");
    c.flicker = number(o, "flicker");
    c.glow = number(o, "glow");
    c.action = action(o, "action");
    c.lit = boolean(o, "lit");
    return c;
}

BulbConfig bulb(const json& parent)
{
    const json& o = object(parent, "bulb");
    BulbConfig c;
    c.enabled = boolean(o, "enabled");
    c.offset = number(o, "offset");
    c.scale = number(o, "scale");
    c.cord = number(o, "cord");
    c.finish = option<Finish>(o, "finish");
    c.cordStyle = option<CordStyle>(o, "cordStyle");
    c.action = action(o, "action");
    c.lit = boolean(o, "lit");
    return c;
}

HandleConfig handle(const json& parent)
{
    const json& o = object(parent, "handle");
    HandleConfig c;
    c.enabled = boolean(o, "enabled");
    c.offset = number(o, "offset");
    c.cord = number(o, "cord");
    c.shape = option<HandleShape>(o, "shape");
    c.finish = option<Finish>(o, "finish");
    c.cordStyle = option<CordStyle>(o, "cordStyle");
    c.action = action(o, "action");
    c.lit = boolean(o, "lit");
    return c;
}

AppSettings settings(const json& o)
{
    AppSettings s;
    s.gourdlet = gourdlet(o);
    s.bulb = bulb(o);
    s.handle = handle(o);
    s.autoHide = boolean(o, "autoHide");
    s.hideDelay = number(o, "hideDelay");
    s.belowMenuBar = boolean(o, "belowMenuBar");
    s.sound = boolean(o, "sound");
    s.volume = number(o, "volume");
    s.language = option<AppLanguage>(o, "language");
    s.onboarded = boolean(o, "onboarded");
    return s;
}

// The defaults with the stored object laid over them: nested objects merge key by key, any
// other stored value replaces the default whatever its type, and keys the defaults lack are
// dropped. Stored values are moved, never copied, so deeply nested junk costs no recursion.
json merge(const json& defaults, json&& stored)
{
    json result = defaults;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const auto known = defaults.find(it.key());
        if (known == defaults.end())
            continue;
        if (it.value().is_object() && known->is_object())
            result[it.key()] = merge(*known, std::move(it.value()));
        else
            result[it.key()] = std::move(it.value());
    }
    return result;
}

} // namespace

std::optional<QByteArray> AppSettings::encode() const
{
    Writer writer;
    const json document = writer.settings(*this);
    if (!writer.finite)
        return std::nullopt;
    const std::string bytes = document.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

AppSettings AppSettings::load(const std::optional<QByteArray>& data)
{
    if (!data)
        return {};
    return read(*data).value_or(AppSettings{});
}

std::optional<AppSettings> AppSettings::read(const QByteArray& data)
{
    try {
        Writer writer;
        const json defaults = writer.settings(AppSettings{});
        json stored = json::parse(data.begin(), data.end(), nullptr, false);
        if (!stored.is_object())
            return std::nullopt;
        return settings(merge(defaults, std::move(stored)));
    } catch (const Unreadable&) {
        return std::nullopt;
    } catch (const std::exception&) {
        // Out of memory on an enormous value, or a parser complaint: unreadable all the same.
        return std::nullopt;
    }
}
