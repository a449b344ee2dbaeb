/*
 * Reads, switches and watches the desktop's dark preference over two backends, the settings portal
 * on the session bus and a GSettings key. Reading asks the portal first and falls back to the key;
 * writing goes to Plasma's command when Plasma is detected and to the key otherwise.
 * openInterface() guards the uses of GSettings, so that a missing schema or bus ends in a null
 * pointer. Watching goes through one lazily created object, shared by the callers of watch(), that
 * listens to both backends and runs the registered callbacks.
 */
#include "platform/desktop/ColorScheme.h"

#include "platform/desktop/ChildProcess.h"
#include "platform/desktop/SessionBus.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstring>
#include <vector>

namespace {

constexpr const char* schemaId = "org.gnome.desktop.interface";
constexpr const char* key = "color-scheme";
constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalSettings = "org.freedesktop.portal.Settings";
constexpr int portalTimeoutMs = 500;
constexpr int plasmaTimeoutMs = 10000;

struct Unref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using SettingsPtr = std::unique_ptr<GSettings, Unref>;

// Keeps the causes of a null result apart, because setGSettings() reports noSchema as noSetting
// but noBus as failed.
enum class Open { ok, noSchema, noBus };

// The interface settings, looked up first: g_settings_new aborts on a missing schema.
SettingsPtr openInterface(Open* why)
{
    *why = Open::noSchema;
    // The default source is borrowed, so it is not unreferenced here; the looked-up schema and the
    // backend below are owned references and have to be released on each way out.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return nullptr;
    if (!g_settings_schema_has_key(schema, key)) {
        g_settings_schema_unref(schema);
        return nullptr;
    }
    // dconf reaches its service over the session bus and would autolaunch one without it.
    GSettingsBackend* backend = g_settings_backend_get_default();
    if (std::strcmp(G_OBJECT_TYPE_NAME(backend), "DConfSettingsBackend") == 0 &&
        SessionBus::address().isEmpty()) {
        g_object_unref(backend);
        g_settings_schema_unref(schema);
        *why = Open::noBus;
        return nullptr;
    }
    SettingsPtr settings(g_settings_new_full(schema, backend, nullptr));
    g_object_unref(backend);
    g_settings_schema_unref(schema);
    *why = Open::ok;
    return settings;
}

std::optional<bool> gsettingsDark()
{
    Open why;
    SettingsPtr settings = openInterface(&why);
    if (!settings)
        return std::nullopt;
    gchar* value = g_settings_get_string(settings.get(), key);
    const bool dark = std::strcmp(value, "prefer-dark") == 0;
    g_free(value);
    return dark;
}

// org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 no preference.
std::optional<bool> portalDark()
{
    QDBusConnection bus = SessionBus::connection();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, "Read");
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Read wraps the value in one variant more than the setting has.
    QVariant value = reply.arguments().first();
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return scheme == 1;
}

// True only when KDE is among the colon-separated desktops and the command can be found. With
// "KDE" listed but no command the answer is false, and setDark() writes the GSettings key instead.
bool plasmaRuns()
{
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':');
    for (const QString& d : desktops) {
        if (d.compare("KDE", Qt::CaseInsensitive) == 0)
            return !ChildProcess::findProgram("plasma-apply-colorscheme").empty();
    }
    return false;
}

ColorScheme::Write setPlasma(bool dark, std::string* error)
{
    std::string why;
    const int status = ChildProcess::run(
        {"plasma-apply-colorscheme", dark ? "BreezeDark" : "BreezeLight"}, plasmaTimeoutMs, &why);
    if (status == 0)
        return ColorScheme::Write::done;
    // A negative status means the command did not run to a normal end, and `why` holds the reason;
    // a positive one, say 3, is its own exit status and is put into the message.
    if (error)
        *error = status < 0
                     ? why
                     : "plasma-apply-colorscheme exited with status " + std::to_string(status);
    return ColorScheme::Write::failed;
}

ColorScheme::Write setGSettings(bool dark, std::string* error)
{
    Open why;
    SettingsPtr settings = openInterface(&why);
    if (!settings) {
        if (why == Open::noBus) {
            if (error)
                *error = "no session bus, so the desktop settings (dconf) can't be written";
            return ColorScheme::Write::failed;
        }
        if (error)
            *error = std::string("no colour-scheme setting: schema ") + schemaId + " with key " +
                     key + " is not installed";
        return ColorScheme::Write::noSetting;
    }
    if (!g_settings_is_writable(settings.get(), key) ||
        !g_settings_set_string(settings.get(), key, dark ? "prefer-dark" : "default")) {
        if (error)
            *error = std::string(schemaId) + " " + key + " is not writable";
        return ColorScheme::Write::failed;
    }
    // GSettings writes are queued in the backend, so wait here until they are out; otherwise a
    // process that exits soon after could lose the change.
    g_settings_sync();
    return ColorScheme::Write::done;
}

// Receives the portal's change signal; GSettings changes arrive through a GLib signal.
class Watcher : public QObject {
    Q_OBJECT
public:
    std::vector<std::function<void()>> callbacks;
    SettingsPtr settings;

    // Runs the callbacks in the order they were registered. A callback must not call watch(),
    // since adding to the vector could invalidate this iteration.
    void notify()
    {
        for (const auto& callback : callbacks)
            callback();
    }

public Q_SLOTS:
    // The new value is ignored because callbacks take no argument; one that needs the state has to
    // ask isDark().
    void portalChanged(const QString& ns, const QString& name, const QDBusVariant&)
    {
        if (ns == "org.freedesktop.appearance" && name == "color-scheme")
            notify();
    }
};

// Built on the first call and kept for the life of the process, which the raw pointer handed to
// the GLib handler relies on. Both sources are connected, so one change may run the callbacks
// twice.
Watcher* watcher()
{
    static Watcher* w = nullptr;
    if (w)
        return w;
    w = new Watcher;
    Open why;
    w->settings = openInterface(&why);
    if (w->settings) {
        g_signal_connect(w->settings.get(), "changed::color-scheme",
                         G_CALLBACK(+[](GSettings*, gchar*, gpointer data) {
                             static_cast<Watcher*>(data)->notify();
                         }),
                         w);
        // GSettings reports changes only of keys read since the handler was connected.
        g_free(g_settings_get_string(w->settings.get(), key));
    }
    QDBusConnection bus = SessionBus::connection();
    if (bus.isConnected()) {
        bus.connect(portalService, portalPath, portalSettings, "SettingChanged", w,
                    SLOT(portalChanged(QString, QString, QDBusVariant)));
    }
    return w;
}

} // namespace

namespace ColorScheme {

// The test is whether the portal gave an answer, not whether it was dark: a portal reply of false
// is returned as it is.
std::optional<bool> isDark()
{
    if (const auto dark = portalDark())
        return dark;
    return gsettingsDark();
}

Write setDark(bool dark, std::string* error)
{
    if (plasmaRuns())
        return setPlasma(dark, error);
    return setGSettings(dark, error);
}

void watch(std::function<void()> changed)
{
    watcher()->callbacks.push_back(std::move(changed));
}

} // namespace ColorScheme

#include "ColorScheme.moc"
