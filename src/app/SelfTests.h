// The developer runs of the lamp application: scripted switch, swing and tuck checks with
// snapshots of every lamp (--snapshot DIR), a power benchmark (--bench) and a scripted pointer
// visit to the Gourdlet's hook (--hover-test). Each drives the real lamps on the desktop from
// a patched copy of the settings, reports in log lines and quits; the stored settings are never
// touched.
#pragma once

#include "art/Vec2.h"
#include "model/AppSettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppDelegate;
class ScriptedPointerDesktop;

class SelfTests : public QObject {
    Q_OBJECT
public:
    enum class Run { snapshot, bench, hoverTest };

    struct Choice {
        Run run = Run::snapshot;
        // The snapshot run's folder.
        QString folder;
        bool operator==(const Choice&) const = default;
    };

    // The run a command line asks for, looked for among all its arguments: "--snapshot" with
    // a folder after it (its first occurrence; as the last argument it is ignored), else
    // "--bench", else "--hover-test".
    static std::optional<Choice> chosen(const std::vector<std::string>& arguments);

    // The settings a run builds its lamps from. `below` and `top`: GH_BELOW and GH_TOP are
    // present (the snapshot run hangs the lamps below the top panel, or at the top edge; top
    // wins).
    static AppSettings patched(Run run, AppSettings s, bool below, bool top);

    explicit SelfTests(AppDelegate& delegate);
    ~SelfTests() override;

    // Freezes the settings handling, switches the actions to dry run, rebuilds the lamps from
    // the patched settings and plays the run's script.
    void start(const Choice& choice);

private:
    using Step = std::function<void()>;

    void debugSnapshots(const QString& folder);
    void debugBench();
    void debugHoverTest();
    void simulatePull();
    void simulateDrag();
    // Presses every lamp at its grab point and moves the press by `offset(e)`, e seconds after
    // the press, until `length` seconds have passed; then lets go.
    void gesture(double length, std::function<Vec2(double)> offset);
    void dump(const QString& name, const QString& folder);
    void measure(const QString& name, double after, double length, Step next);

    // Runs `step` `seconds` from now on the main thread.
    void at(double seconds, Step step);
    void play(const std::vector<std::pair<double, Step>>& script);
    void quit();

    AppDelegate& delegate;
    std::shared_ptr<ScriptedPointerDesktop> scripted;
};
