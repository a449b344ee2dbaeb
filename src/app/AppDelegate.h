// The lamp application: builds the hanging lamps from the settings and rebuilds them when the
// settings or the screens change, runs a lamp's action when it is switched, follows the
// desktop's colour scheme and the output mute, keeps keep-awake holds in line with the lamps,
// and offers the tray menu.
#pragma once

#include "app/LampPlan.h"
#include "app/StatusMenu.h"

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
class Store;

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

    // A second start of the program asked this one to come forward.
    void activate();

private:
    // Runs a tray-menu item.
    void run(const MenuItem& item);
    std::vector<MenuItem> statusMenu() const;
    void revealAll();
    void tearDown(Lamp& lamp);
    void rebuild(BuildReason reason, bool force);
    Lamp make(const LampPlan& plan, bool tucked);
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
    std::map<LampID::Value, Lamp> lamps;
    std::unique_ptr<QSystemTrayIcon> statusItem;
    std::unique_ptr<QMenu> statusMenuWidget;
    std::unique_ptr<RawPointerMonitor> clickMonitor;
    QTimer rebuildWork;
    QTimer pruneWork;
    QTimer screensWork;
    bool menuLanguage = false;
    int statusMenuOpens = 0;
};
