// The lamp application: builds the hanging lamps from the settings and rebuilds them when the
// settings or the screens change, runs a lamp's action when it is switched, follows the
// desktop's colour scheme and the output mute, keeps keep-awake holds in line with the lamps,
// and offers the tray menu and the settings and welcome windows.
#pragma once

#include "app/LampPlan.h"
#include "app/StatusMenu.h"
#include "app/WindowHost.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>

class OverlayController;
class Pendant;
class QMenu;
class QSystemTrayIcon;
class RawPointerMonitor;
class SelfTests;
class Store;
class Surroundings;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    struct Lamp {
        std::shared_ptr<Pendant> pendant;
        std::unique_ptr<OverlayController> window;
        QString key;
    };

    AppDelegate();
    ~AppDelegate() override;

    // The launch sequence; runs once the event loop has started.
    void applicationDidFinishLaunching();
    // Ends every keep-awake hold.
    void applicationWillTerminate();

    // A second start of the program asked this one to come forward: the lamps come down, and
    // the settings open when no window of ours is on the screen.
    void activate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The developer runs drive the lamps and the rebuild from a file of their own.
    friend class SelfTests;

    // Runs a tray-menu item.
    void run(const MenuItem& item);
    std::vector<MenuItem> statusMenu() const;
    void revealAll();
    void tearDown(Lamp& lamp);
    // Brings the lamps in line with `s`: the stored settings, or a copy that is never stored.
    void rebuild(BuildReason reason, bool force, const AppSettings& s);
    void rebuild(BuildReason reason, bool force);
    Lamp make(const LampPlan& plan, bool tucked, const AppSettings& s);
    void updateWatching();
    void settingsChanged();
    void pushLiveValues();
    void syncFromSystem();
    void holdFailed(const QString& id);
    void holdStates();
    void fillStatusMenu();
    void menuBarClicked();
    void watchScreens();

    Store& store;
    // What the lamps see of the desktop.
    std::shared_ptr<Surroundings> surroundings;
    WindowHost windowHost;
    std::map<LampID::Value, Lamp> lamps;
    std::unique_ptr<QSystemTrayIcon> statusItem;
    std::unique_ptr<QMenu> statusMenuWidget;
    std::unique_ptr<RawPointerMonitor> clickMonitor;
    QTimer rebuildWork;
    QTimer pruneWork;
    QTimer screensWork;
    bool menuLanguage = false;
    int statusMenuOpens = 0;
    int statusMenuChoices = 0;
    // Set by a developer run: settings changes no longer reach the lamps.
    bool frozen = false;
    std::unique_ptr<SelfTests> selfTests;
};
