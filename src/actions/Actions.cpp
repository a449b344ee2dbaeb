#include "actions/Actions.h"

#include "actions/SystemAudio.h"
#include "dispatch/Dispatch.h"
#include "platform/desktop/ChildProcess.h"
#include "platform/desktop/ColorScheme.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/IdleInhibitor.h"
#include "platform/x11/WindowCloser.h"

#include <QDesktopServices>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

struct Hold {
    std::unique_ptr<HeldProcess> process;
    std::unique_ptr<IdleInhibitor> inhibitor;
};

// Main thread only. Never destroyed: holds must not be ended from static destructors after
// the application object is gone (the held process ends with us anyway).
std::map<QString, Hold>& awake()
{
    static auto* holds = new std::map<QString, Hold>;
    return *holds;
}

SerialQueue& queue()
{
    static auto* q = new SerialQueue("lamp.actions");
    return *q;
}

// Shown by systemd-inhibit --list and the desktop's own list of inhibitors.
const char* const holdReason = "A keep-awake lamp is lit";

// systemd-inhibit ends at once when it can't take the lock (no system bus, no logind, a
// refusal): a hold that ends within its first second was never taken.
constexpr auto holdTaken = std::chrono::seconds(1);

bool dryRunOn = false;
std::function<void(bool)> onFailure;
std::function<void(const QString&)> onSettled;
std::function<void(const QString&)> onHoldFailed;

// Main thread only: the colour-scheme and mute steps of each lamp that are queued or running.
std::map<QString, int>& pendingSteps()
{
    static auto* steps = new std::map<QString, int>;
    return *steps;
}

struct StepFailure {
    const char* what;
    std::string error;
    bool noSetting = false;
};

// Runs a system step of lamp `id` on lamp.actions. Until its end is told on the main thread
// the lamp's step counts as pending; then comes the failure, if any, then the settling.
void runStep(const QString& id, std::function<std::optional<StepFailure>()> step)
{
    ++pendingSteps()[id];
    queue().async([id, step = std::move(step)] {
        const std::optional<StepFailure> failure = step();
        if (failure)
            qWarning("Glowhook %s error: %s", failure->what, failure->error.c_str());
        runOnMain([id, failure] {
            if (--pendingSteps()[id] <= 0)
                pendingSteps().erase(id);
            if (failure && onFailure)
                onFailure(failure->noSetting);
            if (!Actions::stepPending(id) && onSettled)
                onSettled(id);
        });
    });
}

// The user's login shell: $SHELL, else the one in the password database, else /bin/sh.
std::string loginShell()
{
    const QByteArray fromEnv = qgetenv("SHELL");
    if (!fromEnv.isEmpty() && !ChildProcess::findProgram(fromEnv.toStdString()).empty())
        return fromEnv.toStdString();
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_shell && *found->pw_shell && !ChildProcess::findProgram(found->pw_shell).empty())
        return found->pw_shell;
    return "/bin/sh";
}

void runDetached(std::vector<std::string> argv)
{
    // A launch error is dropped, as for any fire-and-forget launch.
    queue().async([argv = std::move(argv)] { ChildProcess::startDetached(argv); });
}

bool validShortcutName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.startsWith('.');
}

void runShortcut(const QString& name)
{
    if (!validShortcutName(name))
        return;
    runDetached({QFile::encodeName(Actions::shortcutsFolder() + "/" + name).toStdString()});
}

void switchScheme(bool dark, const QString& id)
{
    if (Actions::isDark() == dark)
        return;
    runStep(id, [dark]() -> std::optional<StepFailure> {
        std::string error;
        const ColorScheme::Write result = ColorScheme::setDark(dark, &error);
        if (result == ColorScheme::Write::done)
            return std::nullopt;
        return StepFailure{"colour scheme", error, result == ColorScheme::Write::noSetting};
    });
}

void switchMute(bool muted, const QString& id)
{
    const std::optional<bool> now = SystemAudio::isMuted();
    if (now && *now == muted)
        return;
    runStep(id, [muted]() -> std::optional<StepFailure> {
        std::string error;
        if (SystemAudio::setMuted(muted, &error))
            return std::nullopt;
        return StepFailure{"mute", error.empty() ? "the output could not be muted" : error};
    });
}

// The lamp shows the hold is not there, told after the switch that asked for it has returned.
void holdFailed(const QString& id, const std::string& why)
{
    qWarning("Glowhook keep-awake error: %s; the computer is not kept awake", why.c_str());
    runOnMain([id] {
        if (onHoldFailed)
            onHoldFailed(id);
    });
}

// What systemd-inhibit said on its standard error, else how it ended.
std::string whyEnded(HeldProcess& process)
{
    QStringList said;
    for (const QString& line : QString::fromStdString(process.errorOutput()).split('\n')) {
        if (!line.trimmed().isEmpty())
            said << line.trimmed();
    }
    return "systemd-inhibit ended at once: " +
           (said.isEmpty() ? ChildProcess::describeExit(process.exitStatus())
                           : said.join("; ").toStdString());
}

bool holding(const QString& id)
{
    auto found = awake().find(id);
    if (found == awake().end())
        return false;
    if (found->second.process->running())
        return true;
    awake().erase(found);
    return false;
}

void hold(const QString& id)
{
    if (holding(id))
        return;
    const std::string pid = std::to_string(getpid());
    // The held process gets a signal when we die; tail also watches our pid, a few times a
    // second, should that signal be lost.
    std::string error;
    std::unique_ptr<HeldProcess> process =
        HeldProcess::start({"systemd-inhibit", "--what=idle:sleep", "--who=Glowhook",
                            std::string("--why=") + holdReason, "--mode=block", "tail",
                            "--pid=" + pid, "-s", "0.1", "-f", "/dev/null"},
                           &error);
    if (!process) {
        holdFailed(id, error);
        return;
    }
    HeldProcess* started = process.get();
    process->setOnExit([id, started, since = std::chrono::steady_clock::now()] {
        auto found = awake().find(id);
        if (found == awake().end() || found->second.process.get() != started)
            return;
        const bool atOnce = std::chrono::steady_clock::now() - since < holdTaken;
        const std::string why = atOnce ? whyEnded(*started) : std::string();
        awake().erase(found);
        if (atOnce)
            holdFailed(id, why);
    });
    awake()[id] = Hold{std::move(process), std::make_unique<IdleInhibitor>(holdReason)};
}

// An address with a scheme at its start is used as it is; any other gets "https://".
QString webAddress(const QString& typed)
{
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]*://");
    return scheme.match(typed).hasMatch() ? typed : "https://" + typed;
}

void openApp(const LampAction& action, bool lit)
{
    if (action.a.isEmpty())
        return;
    const std::string path = QFile::encodeName(action.a).toStdString();
    if (lit) {
        DesktopEntry::launch(path);
        return;
    }
    if (!action.quitOnOff)
        return;
    const std::optional<DesktopEntry::Entry> entry = DesktopEntry::read(path);
    if (!entry || entry->id.empty())
        return;
    // Without StartupWMClass, applications name their windows after their desktop-file id.
    if (!entry->startupWMClass.empty()) {
        WindowCloser::closeWindows(entry->startupWMClass, WindowCloser::Match::exact);
    } else {
        std::string name = entry->id;
        if (name.ends_with(".desktop"))
            name.resize(name.size() - std::string(".desktop").size());
        WindowCloser::closeWindows(name, WindowCloser::Match::ignoreCase);
    }
}

void openURL(const LampAction& action)
{
    if (action.a.isEmpty())
        return;
    const QUrl url(webAddress(action.a), QUrl::StrictMode);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void performMain(const LampAction& action, bool lit, const QString& id)
{
    switch (action.kind) {
    case ActionKind::none:
        break;
    case ActionKind::darkMode:
    case ActionKind::lightMode:
        switchScheme((action.kind == ActionKind::darkMode) == lit, id);
        break;
    case ActionKind::keepAwake:
        if (lit)
            hold(id);
        else
            Actions::release(id);
        break;
    case ActionKind::mute:
        switchMute(lit, id);
        break;
    case ActionKind::openApp:
        openApp(action, lit);
        break;
    case ActionKind::openURL:
        if (lit)
            openURL(action);
        break;
    case ActionKind::shell: {
        const QString& command = lit ? action.a : action.b;
        if (!command.isEmpty())
            runDetached({loginShell(), "-lc", command.toStdString()});
        break;
    }
    }
}

} // namespace

namespace Actions {

void perform(const LampAction& action, bool lit, const QString& id)
{
    if (dryRunOn)
        return;
    performMain(action, lit, id);
    const QString& shortcut = lit ? action.shortcutOn : action.shortcutOff;
    if (!shortcut.isEmpty())
        runShortcut(shortcut);
}

void resume(const LampAction& action, const QString& id)
{
    if (dryRunOn || action.kind != ActionKind::keepAwake)
        return;
    performMain(action, true, id);
}

void release(const QString& id)
{
    awake().erase(id);
}

void stopAll()
{
    awake().clear();
}

std::optional<bool> mirroredState(const LampAction& action)
{
    switch (action.kind) {
    case ActionKind::darkMode:
        return isDark();
    case ActionKind::lightMode:
        return !isDark();
    case ActionKind::mute:
        return SystemAudio::isMuted();
    default:
        return std::nullopt;
    }
}

bool isDark()
{
    return ColorScheme::isDark().value_or(false);
}

QStringList listShortcuts()
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(QFile::encodeName(shortcutsFolder()).toStdString(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A name that is not UTF-8 could not be found again from its shown form.
        if (QString::fromUtf8(name).toUtf8().toStdString() != name)
            continue;
        if (!validShortcutName(QString::fromUtf8(name)) || !it->is_regular_file(ec) ||
            access(it->path().c_str(), X_OK) != 0)
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    QStringList list;
    for (const std::string& name : names)
        list << QString::fromStdString(name);
    return list;
}

QString shortcutsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           "/Glowhook/shortcuts";
}

bool dryRun()
{
    return dryRunOn;
}

void setDryRun(bool on)
{
    dryRunOn = on;
}

void setOnFailure(std::function<void(bool)> callback)
{
    onFailure = std::move(callback);
}

bool stepPending(const QString& id)
{
    return pendingSteps().contains(id);
}

void setOnSettled(std::function<void(const QString&)> callback)
{
    onSettled = std::move(callback);
}

void setOnHoldFailed(std::function<void(const QString&)> callback)
{
    onHoldFailed = std::move(callback);
}

void waitForQueue()
{
    queue().sync([] {});
}

} // namespace Actions
