/*
 * Keeps a program's login entry as a desktop file in the user's autostart folder; the file is the
 * only state. `enable` quotes the program's path with `quoteArgument` and replaces the whole file,
 * while `command` reads the Exec value back and undoes the quoting with `splitExec`, so a change
 * to one of the two needs its counterpart in the other. Both `isEnabled` and `command` go through
 * `load` and take null as no entry.
 */
#include "platform/desktop/Autostart.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char* group = G_KEY_FILE_DESKTOP_GROUP;

struct KeyFileFree {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

// Null both when GLib cannot read or parse the file and when it parses but lacks the desktop entry
// group, so callers need one check.
KeyFile load(const std::string& fileName)
{
    KeyFile keys(g_key_file_new());
    if (!g_key_file_load_from_file(keys.get(), Autostart::path(fileName).c_str(), G_KEY_FILE_NONE,
                                   nullptr) ||
        !g_key_file_has_group(keys.get(), group))
        return nullptr;
    return keys;
}

// GLib returns FALSE for a missing or malformed value too; only the error tells that from a stored
// false, and it turns into `fallback`.
bool boolean(GKeyFile* keys, const char* key, bool fallback)
{
    GError* failure = nullptr;
    const gboolean value = g_key_file_get_boolean(keys, group, key, &failure);
    if (failure) {
        g_error_free(failure);
        return fallback;
    }
    return value;
}

bool reserved(char c)
{
    return std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr;
}

} // namespace

namespace Autostart {

std::string path(const std::string& fileName)
{
    return QFile::encodeName(
               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart/") + QString::fromStdString(fileName))
        .toStdString();
}

bool isEnabled(const std::string& fileName)
{
    const KeyFile keys = load(fileName);
    if (!keys)
        return false;
    gchar* type = g_key_file_get_string(keys.get(), group, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
    const bool application = type && std::strcmp(type, G_KEY_FILE_DESKTOP_TYPE_APPLICATION) == 0;
    g_free(type);
    // The two keys have opposite defaults: an application entry with neither is on, and
    // Hidden=true or X-GNOME-Autostart-enabled=false switches it off.
    return application && !boolean(keys.get(), G_KEY_FILE_DESKTOP_KEY_HIDDEN, false) &&
           boolean(keys.get(), "X-GNOME-Autostart-enabled", true);
}

bool enable(const std::string& fileName, const Entry& entry, std::string* error)
{
    auto fail = [error](std::string why) {
        if (error)
            *error = std::move(why);
        return false;
    };
    // A desktop entry is UTF-8 text: a path that is not cannot be written into one.
    if (!g_utf8_validate(entry.program.c_str(), -1, nullptr))
        return fail("the program's path " + entry.program + " is not UTF-8 text");

    KeyFile keys(g_key_file_new());
    g_key_file_set_string(keys.get(), group, G_KEY_FILE_DESKTOP_KEY_TYPE,
                          G_KEY_FILE_DESKTOP_TYPE_APPLICATION);
    g_key_file_set_string(keys.get(), group, G_KEY_FILE_DESKTOP_KEY_NAME, entry.name.c_str());
    for (const auto& [locale, name] : entry.translatedNames)
        g_key_file_set_locale_string(keys.get(), group, G_KEY_FILE_DESKTOP_KEY_NAME, locale.c_str(),
                                     name.c_str());
    // `quoteArgument` does the Exec quoting only; GLib then escapes backslashes again for the key
    // file, and g_key_file_get_string undoes that layer in `command`.
    g_key_file_set_string(keys.get(), group, G_KEY_FILE_DESKTOP_KEY_EXEC,
                          quoteArgument(entry.program).c_str());
    g_key_file_set_boolean(keys.get(), group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
    g_key_file_set_boolean(keys.get(), group, "X-GNOME-Autostart-enabled", TRUE);
    gsize length = 0;
    gchar* text = g_key_file_to_data(keys.get(), &length, nullptr);
    const QByteArray data(text, qsizetype(length));
    g_free(text);

    const QString file = QFile::decodeName(path(fileName).c_str());
    const QString folder = QFileInfo(file).path();
    if (!QDir().mkpath(folder))
        return fail("cannot make the folder " + QFile::encodeName(folder).toStdString());
    // QSaveFile writes to a temporary file, and only `commit` puts it in place; a short write
    // returns before that and leaves the old entry.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        return fail("cannot write " + path(fileName) + ": " + out.errorString().toStdString());
    return true;
}

bool disable(const std::string& fileName, std::string* error)
{
    const std::string file = path(fileName);
    if (std::remove(file.c_str()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = "cannot remove " + file + ": " + std::strerror(errno);
    return false;
}

std::optional<std::vector<std::string>> command(const std::string& fileName)
{
    const KeyFile keys = load(fileName);
    if (!keys)
        return std::nullopt;
    gchar* exec = g_key_file_get_string(keys.get(), group, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    if (!exec)
        return std::nullopt;
    auto argv = splitExec(exec);
    g_free(exec);
    return argv;
}

// The space in /opt/my app/50% is reserved, so the result is "/opt/my app/50%%" with its quotes,
// while /opt/app stays bare. An empty argument is quoted too, or it would vanish when split.
std::string quoteArgument(const std::string& argument)
{
    bool quote = argument.empty();
    for (char c : argument)
        quote = quote || reserved(c);
    std::string out;
    if (quote)
        out += '"';
    for (char c : argument) {
        // A percent sign alone does not cause quoting; it is doubled in both forms because
        // `splitExec` looks for field codes inside quotes too.
        if (c == '%')
            out += '%';
        else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
    }
    if (quote)
        out += '"';
    return out;
}

std::optional<std::vector<std::string>> splitExec(const std::string& exec)
{
    std::vector<std::string> argv;
    std::string current;
    // Kept apart from `current` being empty, so that a quoted empty string yields an empty
    // argument while a run of blanks yields none.
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == '%') {
            // "%%" is a percent sign; any other field code stands for nothing here.
            if (i + 1 < exec.size() && exec[i + 1] == '%') {
                current += '%';
                inArgument = true;
            }
            // Skips the character after the percent sign. `--file=%f` gives `--file=`, and a lone
            // `%f` gives no argument, as `inArgument` stays false.
            ++i;
        } else if (quoted) {
            // Within quotes a backslash escapes only the quote, backtick, dollar sign and
            // backslash; before an ordinary letter it is kept as text.
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() && std::strchr("\"`$\\", exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument)
                argv.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument)
        argv.push_back(std::move(current));
    return argv;
}

} // namespace Autostart
