/*
 * Finds, reads, lists and launches .desktop files. Lookups by id start from the ordered list of
 * applications folders: resolve() turns an id into the first matching file, and read(), launch()
 * and find() build on it, while installed() walks all the folders itself. GIO validates and
 * launches the entries, but names are read from the key file directly so that a caller can choose
 * the language. Nothing is cached here, so each call looks at the file system again.
 */
#include "platform/desktop/DesktopEntry.h"

#include "platform/desktop/ChildProcess.h"
#include "platform/desktop/SessionBus.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

struct Unref {
    void operator()(gpointer p) const { g_object_unref(p); }
};

// Null for an empty path, which is how resolve() reports an unknown id, and for a file GIO does
// not accept as an application entry.
std::unique_ptr<GDesktopAppInfo, Unref> open(const std::string& path)
{
    if (path.empty())
        return nullptr;
    return std::unique_ptr<GDesktopAppInfo, Unref>(
        g_desktop_app_info_new_from_filename(path.c_str()));
}

// The user's data folder comes first, then the system ones in their listed order; this order
// decides which file wins when two share an id. An empty variable counts as unset.
std::vector<std::filesystem::path> applicationFolders()
{
    std::vector<std::filesystem::path> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home) {
        folders.emplace_back(home);
    } else if (const char* h = std::getenv("HOME")) {
        folders.emplace_back(std::filesystem::path(h) / ".local/share");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = list.find(':', start);
        // With "/a::/b" the rounds give "/a", an empty piece that is skipped, and "/b"; find()
        // then returns npos, substr() takes the rest and the loop ends.
        const std::string dir = list.substr(start, end == std::string::npos ? end : end - start);
        if (!dir.empty())
            folders.emplace_back(dir);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    for (auto& f : folders)
        f /= "applications";
    return folders;
}

// The id of the file at `relative` below an applications folder.
std::string idBelow(const std::filesystem::path& relative)
{
    std::string id = relative.generic_string();
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

// Calls `visit` with every .desktop file of the applications folders and its id, folder by
// folder in order of precedence, until it returns false.
void eachEntryFile(
    const std::function<bool(const std::string& id, const std::filesystem::path&)>& visit)
{
    namespace fs = std::filesystem;
    for (const fs::path& folder : applicationFolders()) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() == ".desktop" && it->is_regular_file(ec))
                files.push_back(it->path());
        }
        // The same order on every run, whatever the file system lists first.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            if (!visit(idBelow(file.lexically_relative(folder)), file))
                return;
        }
    }
}

// Checks the file through GIO, then reads it a second time as a key file, since GIO's name follows
// the process locale and not `language`.
std::optional<DesktopEntry::App> appAt(const std::string& path, const std::string& id,
                                       const std::string& language)
{
    auto info = open(path);
    if (!info)
        return std::nullopt;
    DesktopEntry::App app;
    app.id = id;
    app.path = path;
    GKeyFile* keys = g_key_file_new();
    // Without the keep-translations flag, only translations for the process locale would be loaded
    // and another language could not be looked up.
    if (g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
        if (gchar* name = g_key_file_get_locale_string(keys, G_KEY_FILE_DESKTOP_GROUP,
                                                       G_KEY_FILE_DESKTOP_KEY_NAME,
                                                       language.c_str(), nullptr)) {
            app.name = name;
            g_free(name);
        }
        if (gchar* icon = g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP,
                                                G_KEY_FILE_DESKTOP_KEY_ICON, nullptr)) {
            app.icon = icon;
            g_free(icon);
        }
    }
    g_key_file_free(keys);
    if (app.name.empty())
        app.name = g_app_info_get_name(G_APP_INFO(info.get()));
    return app;
}

// Derives the id from where the file lies: /usr/share/applications/kde/foo.desktop is
// kde/foo.desktop below its folder and becomes kde-foo.desktop. Both sides are canonicalised
// first, so that a folder reached through a symbolic link still matches.
std::string desktopFileId(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, ec);
    for (const auto& folder : applicationFolders()) {
        const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
        if (ec)
            continue;
        const std::filesystem::path relative = file.lexically_relative(base);
        if (relative.empty() || *relative.begin() == "..")
            continue;
        return idBelow(relative);
    }
    return std::filesystem::path(path).filename().string();
}

} // namespace

namespace DesktopEntry {

std::string resolve(const std::string& idOrPath)
{
    // A path is returned unchecked; a missing or invalid file shows up later, when open() returns
    // null.
    if (idOrPath.find('/') != std::string::npos)
        return idOrPath;
    std::string found;
    eachEntryFile([&](const std::string& id, const std::filesystem::path& file) {
        if (id != idOrPath)
            return true;
        // Returning false stops the whole walk, so the earliest folder wins.
        found = file.string();
        return false;
    });
    return found;
}

std::optional<Entry> read(const std::string& idOrPath)
{
    const std::string path = resolve(idOrPath);
    auto info = open(path);
    if (!info)
        return std::nullopt;
    Entry entry;
    entry.id = desktopFileId(path);
    if (const char* wmClass = g_desktop_app_info_get_startup_wm_class(info.get()))
        entry.startupWMClass = wmClass;
    return entry;
}

bool launch(const std::string& idOrPath, std::string* error)
{
    const std::string path = resolve(idOrPath);
    auto info = open(path);
    if (!info) {
        // An empty path can only mean that an id was not found, since an argument taken as a path
        // contains a slash.
        if (error)
            *error = idOrPath + (path.empty() ? ": no application has this id"
                                              : ": not a valid application entry");
        return false;
    }
    if (SessionBus::address().isEmpty()) {
        // GIO's launcher asks for the session bus and, finding none, autolaunches a bus daemon
        // that would outlive us: let GIO's command-line launcher do it with D-Bus switched off.
        return ChildProcess::startDetached({"gio", "launch", path}, error,
                                           {"DBUS_SESSION_BUS_ADDRESS=disabled:"});
    }
    std::unique_ptr<GAppLaunchContext, Unref> context(g_app_launch_context_new());
    GError* failure = nullptr;
    if (!g_app_info_launch(G_APP_INFO(info.get()), nullptr, context.get(), &failure)) {
        if (error)
            *error = failure ? failure->message : "launch failed";
        g_clear_error(&failure);
        return false;
    }
    return true;
}

std::vector<App> installed(const std::string& language)
{
    std::vector<App> apps;
    std::set<std::string> seen;
    eachEntryFile([&](const std::string& id, const std::filesystem::path& file) {
        // The id is recorded before the visibility checks, so a hidden or invalid entry in the
        // user's folder still masks a system entry with the same id.
        if (!seen.insert(id).second)
            return true;
        auto info = open(file.string());
        if (!info || g_desktop_app_info_get_is_hidden(info.get()) ||
            !g_app_info_should_show(G_APP_INFO(info.get())))
            return true;
        if (auto app = appAt(file.string(), id, language))
            apps.push_back(std::move(*app));
        return true;
    });
    // A stable sort keeps entries whose names collate equal in the order they were visited, so the
    // list does not shift between runs.
    std::stable_sort(apps.begin(), apps.end(), [](const App& a, const App& b) {
        return g_utf8_collate(a.name.c_str(), b.name.c_str()) < 0;
    });
    return apps;
}

// Applies none of installed()'s visibility checks, so an application the menus leave out can still
// be found by id or path.
std::optional<App> find(const std::string& idOrPath, const std::string& language)
{
    const std::string path = resolve(idOrPath);
    if (path.empty())
        return std::nullopt;
    return appAt(path, desktopFileId(path), language);
}

} // namespace DesktopEntry
