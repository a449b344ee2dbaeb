#include "platform/desktop/DesktopEntry.h"

#include "platform/desktop/ChildProcess.h"
#include "platform/desktop/SessionBus.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

struct Unref {
    void operator()(gpointer p) const { g_object_unref(p); }
};

std::unique_ptr<GDesktopAppInfo, Unref> open(const std::string& path)
{
    return std::unique_ptr<GDesktopAppInfo, Unref>(
        g_desktop_app_info_new_from_filename(path.c_str()));
}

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
        std::string id = relative.generic_string();
        for (char& c : id) {
            if (c == '/')
                c = '-';
        }
        return id;
    }
    return std::filesystem::path(path).filename().string();
}

} // namespace

namespace DesktopEntry {

std::optional<Entry> read(const std::string& path)
{
    auto info = open(path);
    if (!info)
        return std::nullopt;
    Entry entry;
    entry.id = desktopFileId(path);
    if (const char* wmClass = g_desktop_app_info_get_startup_wm_class(info.get()))
        entry.startupWMClass = wmClass;
    return entry;
}

bool launch(const std::string& path, std::string* error)
{
    auto info = open(path);
    if (!info) {
        if (error)
            *error = path + ": not a valid application entry";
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

} // namespace DesktopEntry
