/*
 * Keeps the lamps on screen, the stored settings and the state of the system in agreement, and
 * runs the tray menu. A settings change is applied in two stages: values a live lamp can take go
 * to it at once, the rest waits for a delayed rebuild that compares the planned lamps with the
 * existing ones. A click on a lamp is stored first and then performed on the system; changes made
 * elsewhere come back through syncFromSystem, which passes over a lamp whose own step is still
 * pending. Callbacks given to other modules hold a QPointer, so they do nothing once this object
 * is gone.
 */
#include "app/AppDelegate.h"

#include "actions/Actions.h"
#include "actions/SystemAudio.h"
#include "app/LampPlacement.h"
#include "app/ProgramEntry.h"
#include "app/SelfTests.h"
#include "app/TopStrip.h"
#include "app/TrayIcon.h"
#include "app/Updates.h"
#include "art/gourdlet/GourdletSprites.h"
#include "model/L10n.h"
#include "model/Store.h"
#include "platform/desktop/ColorScheme.h"
#include "platform/x11/RawPointerMonitor.h"
#include "scene/DesktopSurroundings.h"
#include "scene/Overlay.h"
#include "scene/OverlayController.h"
#include "scene/Pendant.h"
#include "scene/PointerWatch.h"
#include "scene/sound/Sounds.h"
#include "scene/systemui/SystemUI.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>

#include <cstdio>

namespace {

// How long after the last settings change the lamps are rebuilt, and after a rebuild the
// sprite cache is pruned.
constexpr int rebuildDelayMs = 300;
constexpr int pruneDelayMs = 20000;
// The colour-scheme setting is read a little after it changed, once every writer is done.
constexpr int schemeSettleMs = 150;
// How long after the first start the welcome window follows the lamps.
constexpr int welcomeDelayMs = 1200;

// Calls `fn` with the configuration of lamp `id` in `s`.
template <typename Settings, typename Fn>
void withLamp(Settings& s, LampID id, Fn&& fn)
{
    // Spelled through Value: g++ 12 fails on enumerators brought in by `using enum` inside a
    // template.
    switch (LampID::Value(id)) {
    // The configurations differ in type, so fn must be generic enough to compile for all three.
    // Without a default case, a value outside these does nothing.
    case LampID::Value::gourdlet:
        fn(s.gourdlet);
        return;
    case LampID::Value::bulb:
        fn(s.bulb);
        return;
    case LampID::Value::handle:
        fn(s.handle);
        return;
    }
}

// What the settings say of one lamp, whatever its configuration type.
struct LampState {
    bool enabled = false;
    bool lit = false;
    LampAction action;
};

// Returns a copy, so the result stays valid and unchanged when the store is updated afterwards.
LampState stateOf(const AppSettings& s, LampID id)
{
    LampState state;
    withLamp(s, id, [&](const auto& c) { state = {c.enabled, c.lit, c.action}; });
    return state;
}

void setLit(AppSettings& s, LampID id, bool lit)
{
    withLamp(s, id, [lit](auto& c) { c.lit = lit; });
}

// The values a live lamp takes without a rebuild.
void applyLiveValues(Pendant& pendant, const AppSettings& s)
{
    // Flicker and glow are kept in the gourdlet's configuration but are handed to whichever
    // pendant is passed in, the bulb and the handle included.
    pendant.setFlicker(s.gourdlet.flicker);
    pendant.setGlow(s.gourdlet.glow);
    pendant.setAutoHide(s.autoHide);
    pendant.setHideDelay(s.hideDelay);
    pendant.soundOn = s.sound;
}

} // namespace

AppDelegate::AppDelegate()
    : store(Store::shared())
    , surroundings(DesktopSurroundings::shared())
    , windowHost(store)
{
    rebuildWork.setSingleShot(true);
    rebuildWork.setInterval(rebuildDelayMs);
    connect(&rebuildWork, &QTimer::timeout, this, [this] {
        // The order matters: the sync may correct the stored lit flags, for instance after a lamp
        // was given a mirrored action, and holdStates then decides from the corrected flags.
        rebuild(BuildReason::settings, false);
        syncFromSystem();
        holdStates();
    });
    pruneWork.setSingleShot(true);
    pruneWork.setInterval(pruneDelayMs);
    connect(&pruneWork, &QTimer::timeout, this, [] { GourdletSprites::pruneCache(); });
    // Screens come and go in bursts (a monitor plugged in changes several screens): one forced
    // rebuild once the burst is over.
    screensWork.setSingleShot(true);
    // Starting a running timer begins its wait again, so signals at 0, 60 and 120 ms give one
    // rebuild at about 220 ms.
    screensWork.setInterval(100);
    connect(&screensWork, &QTimer::timeout, this, [this] { rebuild(BuildReason::screens, true); });
}

AppDelegate::~AppDelegate()
{
    for (auto& [id, lamp] : lamps)
        tearDown(lamp);
}

// Ends a lamp but leaves its entry in the map, which the caller erases. The window is unregistered
// while it still exists, because its id is read from the panel.
void AppDelegate::tearDown(Lamp& lamp)
{
    lamp.pendant->teardown();
    SystemUI::unregisterWindow(lamp.window->panel()->winId());
    lamp.window->close();
}

void AppDelegate::applicationDidFinishLaunching()
{
    windowHost.followColourScheme();
    // Tray icon and its menu, filled each time it opens.
    statusMenuWidget = std::make_unique<QMenu>();
    connect(statusMenuWidget.get(), &QMenu::aboutToShow, this, [this] {
        ++statusMenuOpens;
        SystemUI::trayMenuOpening();
        fillStatusMenu();
    });
    // Our own window of the menu (a tray host may draw it instead).
    statusMenuWidget->installEventFilter(this);
    // Filled once here as well, so the menu already has entries before its first opening.
    fillStatusMenu();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        statusItem = std::make_unique<QSystemTrayIcon>();
        statusItem->setIcon(trayIcon(Actions::isDark()));
        statusItem->setToolTip(L("Gourdlet灯", "Glowhook"));
        statusItem->setContextMenu(statusMenuWidget.get());
        connect(statusItem.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // The context menu set above does not answer a plain click, so that click
                    // opens the same menu at the pointer. Popping it up emits aboutToShow, so it
                    // is refilled and counted like another opening.
                    if (reason == QSystemTrayIcon::Trigger && statusItem)
                        statusMenuWidget->popup(QCursor::pos());
                });
        statusItem->show();
    } else {
        std::fprintf(stderr, "Glowhook: no system tray on this desktop; the lamps work without "
                             "their tray menu\n");
    }
    // Remembered so that settingsChanged can tell a language change from other changes.
    menuLanguage = L10n::isChinese();

    QPointer<AppDelegate> self(this);
    SystemUI::setOnChange([self] {
        if (!self)
            return;
        for (auto& [id, lamp] : self->lamps)
            lamp.window->view()->wake();
    });

    // Runs before the first rebuild, while there are no lamps: only the stored flags are
    // corrected, and the lamps are then made in the state the system really has.
    syncFromSystem();
    rebuild(BuildReason::launch, false);

    // Queued, so the slot runs after the code that changed the store has returned. A menu choice
    // can change the store, and refilling the menu at that moment would delete the very action
    // whose signal is being delivered.
    connect(&store, &Store::settingsChanged, this, &AppDelegate::settingsChanged,
            Qt::QueuedConnection);

    ColorScheme::watch([self] {
        QTimer::singleShot(schemeSettleMs, self, [self] {
            if (!self)
                return;
            self->syncFromSystem();
            self->windowHost.followColourScheme();
            if (self->statusItem)
                self->statusItem->setIcon(trayIcon(Actions::isDark()));
        });
    });
    watchScreens();

    // Presses only: moves of the mouse would wake the app for nothing.
    clickMonitor = std::make_unique<RawPointerMonitor>(
        [self](const RawPointerMonitor::Event& e) {
            // In X11 numbering 1 is the left and 3 the right button; wheel steps arrive as presses
            // of higher buttons and are dropped here.
            if (self && e.kind == RawPointerMonitor::Kind::ButtonPress &&
                (e.button == 1 || e.button == 3))
                self->menuBarClicked();
        },
        RawPointerMonitor::Wanted::buttons);
    clickMonitor->start();

    // A developer run replaces the rest of the launch.
    if (const std::optional<SelfTests::Choice> run = SelfTests::chosen(args)) {
        // At this point the lamps, the menu and the screen watching are in place, while the
        // callbacks, holds, update check and welcome below are not set up.
        selfTests = std::make_unique<SelfTests>(*this);
        selfTests->start(*run);
        return;
    }

    // The variable only has to exist, whatever its value. This must come before holdStates below,
    // which would otherwise already take holds.
    if (qEnvironmentVariableIsSet("GH_DRYRUN"))
        Actions::setDryRun(true);
    SystemAudio::observe([self] {
        if (self)
            self->syncFromSystem();
    });
    Actions::setOnFailure([self](bool noSetting) {
        if (!self)
            return;
        // Puts a lamp whose step failed back to what the system shows. One that still has a step
        // pending is passed over here and picked up by the settled callback below.
        self->syncFromSystem();
        if (noSetting)
            self->windowHost.explainAutomation();
    });
    // A lamp passed over while its own switch was being written follows the system again
    // once the write is done, a moment later as after a change made elsewhere.
    Actions::setOnSettled([self](const QString&) {
        QTimer::singleShot(schemeSettleMs, self, [self] {
            if (self)
                self->syncFromSystem();
        });
    });
    Actions::setOnHoldFailed([self](const QString& id) {
        if (self)
            self->holdFailed(id);
    });
    // Takes the holds of lamps stored as lit, after the failure callback is set so that a refused
    // hold is reported.
    holdStates();

    // Keys of earlier versions.
    QSettings legacy(store.fileName(), QSettings::IniFormat);
    legacy.remove("settings.v2");
    legacy.remove("welcomed");

    Updates::shared().start();

    if (!store.s().onboarded) {
        QTimer::singleShot(welcomeDelayMs, this, [self] {
            if (self)
                self->windowHost.showWelcome();
        });
    }
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == statusMenuWidget.get() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        SystemUI::setTrayMenuShown(event->type() == QEvent::Show);
    // The event is only observed, so the menu still receives it.
    return QObject::eventFilter(watched, event);
}

void AppDelegate::applicationWillTerminate()
{
    Actions::stopAll();
}

void AppDelegate::activate()
{
    revealAll();
    // The settings open only when no window of ours is showing, so activating the app does not
    // cover a welcome window already there.
    if (!windowHost.anyWindowOnScreen())
        windowHost.showSettings();
}

void AppDelegate::revealAll()
{
    for (auto& [id, lamp] : lamps)
        lamp.pendant->reveal();
}

void AppDelegate::watchScreens()
{
    auto changed = [this] { screensWork.start(); };
    // These signals belong to a single screen, so a screen added later has to be followed as well,
    // or its changes would go unnoticed.
    auto follow = [this, changed](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, changed);
        connect(screen, &QScreen::availableGeometryChanged, this, changed);
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, changed);
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [follow, changed](QScreen* screen) {
        follow(screen);
        changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, changed);
}

void AppDelegate::rebuild(BuildReason reason, bool force)
{
    rebuild(reason, force, store.s());
}

void AppDelegate::rebuild(BuildReason reason, bool force, const AppSettings& s)
{
    // With no screen there is nowhere to place a lamp. The existing lamps are left as they are,
    // and the next screenAdded signal starts a forced rebuild.
    if (QGuiApplication::screens().isEmpty())
        return;
    const auto plans = lampPlans(s);
    std::map<LampID::Value, ExistingLamp> existing;
    for (const auto& [id, lamp] : lamps)
        existing[id] = {lamp.key, lamp.pendant->hidden()};

    // Until onboarding is done, the steps are worked out as if auto-hide were off.
    for (const RebuildStep& step :
         rebuildSteps(plans, existing, reason, force, s.autoHide && s.onboarded)) {
        auto found = lamps.find(step.id);
        // Removal comes before making: assigning over a live entry would drop the old lamp without
        // its tearDown, leaving its window registered.
        if (step.tearDown && found != lamps.end()) {
            tearDown(found->second);
            lamps.erase(found);
        }
        if (step.make) {
            // Relies on lampPlans returning one plan per lamp in the order of the enumerators,
            // since the id serves as the index.
            const LampPlan& plan = plans[std::size_t(LampID::Value(step.id))];
            lamps[step.id] = make(plan, step.tucked, s);
        }
    }
    SystemUI::updateBar();
    updateWatching();
    // A rebuild within the delay postpones the pruning.
    pruneWork.start();
}

AppDelegate::Lamp AppDelegate::make(const LampPlan& plan, bool tucked, const AppSettings& s)
{
    QScreen* screen = menuBarScreen();
    // Clamped before use, so that the placement and the pendant work from the same look.
    const PendantLook look = plan.look.clampedToSettings();
    const LampPlacement place = placeLamp(look, plan.offset, s.belowMenuBar, screen->geometry(),
                                          screen->availableGeometry());

    auto pendant = std::make_shared<Pendant>(surroundings, look, place.viewSize, place.anchorX,
                                             place.topY, plan.lit, s.belowMenuBar, tucked);
    pendant->windowOrigin = place.windowOrigin;

    QPointer<AppDelegate> self(this);
    const LampID id = plan.id;
    pendant->onToggle = [self, id](bool lit) {
        // In dry run a click reaches neither the store nor the system.
        if (!self || Actions::dryRun())
            return;
        // The new state is stored before the step starts. If the step fails, the sync that follows
        // finds this value and corrects it; stored afterwards, it could overwrite that correction.
        self->store.update([&](AppSettings& next) { setLit(next, id, lit); });
        Actions::perform(stateOf(self->store.s(), id).action, lit, id.rawValue());
    };
    pendant->onSettings = [self, id] {
        if (self)
            self->windowHost.showSettings(id);
    };
    pendant->onVisibility = [self](bool) {
        if (self)
            self->updateWatching();
    };

    Lamp lamp;
    lamp.pendant = pendant;
    lamp.key = plan.key;
    lamp.window = std::make_unique<OverlayController>(pendant, place.frame);
    SystemUI::registerWindow(lamp.window->panel()->winId());
    applyLiveValues(*pendant, s);
    // The volume is shared by all lamps. Setting it here covers the launch, where pushLiveValues
    // has not run.
    Sounds::shared().setVolume(float(s.volume));
    return lamp;
}

// One visible lamp is enough to keep the system UI tracking and the precise pointer watching on;
// with all lamps hidden, or none at all, both are switched off.
void AppDelegate::updateWatching()
{
    bool shown = false;
    for (const auto& [id, lamp] : lamps)
        shown = shown || !lamp.pendant->hidden();
    SystemUI::setActive(shown);
    PointerWatch::setPrecise(shown);
}

void AppDelegate::pushLiveValues()
{
    const AppSettings& s = store.s();
    for (auto& [id, lamp] : lamps)
        applyLiveValues(*lamp.pendant, s);
    Sounds::shared().setVolume(float(s.volume));
}

void AppDelegate::settingsChanged()
{
    // While frozen is set, a change is dropped entirely: neither the live values nor the menu
    // follow, and no rebuild is scheduled.
    if (frozen)
        return;
    pushLiveValues();
    if (menuLanguage != L10n::isChinese()) {
        menuLanguage = L10n::isChinese();
        if (statusItem)
            statusItem->setToolTip(L("Gourdlet灯", "Glowhook"));
    }
    fillStatusMenu();
    windowHost.followLanguage();
    // Restarts the wait, so changes at 0, 200 and 400 ms lead to a single rebuild at about 700 ms.
    rebuildWork.start();
}

void AppDelegate::syncFromSystem()
{
    for (LampID id : LampID::allCases()) {
        // Its own switch is still being written: the system would show the state before it.
        if (Actions::stepPending(id.rawValue()))
            continue;
        // Absent for actions that mirror nothing and while the state is unknown; the lamp then
        // keeps its own state. For a lightMode lamp on a dark desktop this is false, so a lamp
        // stored as lit goes out.
        const std::optional<bool> state = Actions::mirroredState(stateOf(store.s(), id).action);
        if (!state)
            continue;
        // Written only when different. The delayed rebuild calls this method too, so writing an
        // unchanged value could keep settings changes and rebuilds following one another.
        if (stateOf(store.s(), id).lit != *state)
            store.update([&](AppSettings& next) { setLit(next, id, *state); });
        // Done even when the store already agreed, since the pendant keeps a lit state of its own.
        if (auto found = lamps.find(id); found != lamps.end())
            found->second.pendant->setLit(*state, false);
    }
}

void AppDelegate::holdFailed(const QString& raw)
{
    const std::optional<LampID> id = LampID::fromRawValue(raw);
    if (!id)
        return;
    // The computer is not kept awake: the lamp goes out, as a lamp whose step failed follows
    // the system. Nothing runs for it.
    const LampState lamp = stateOf(store.s(), *id);
    // The report comes later than the switch, and the lamp may have been given another action
    // meanwhile; its lit state then has nothing to do with the hold.
    if (lamp.action.kind != ActionKind::keepAwake)
        return;
    // Storing the lamp as unlit also makes the next holdStates release it instead of trying the
    // refused hold again.
    if (lamp.lit)
        store.update([&](AppSettings& next) { setLit(next, *id, false); });
    if (auto found = lamps.find(*id); found != lamps.end())
        found->second.pendant->setLit(false, false);
}

void AppDelegate::holdStates()
{
    if (Actions::dryRun())
        return;
    // Runs after each settings rebuild, so resume can be called for a lamp that already has its
    // hold. A lit keep-awake lamp that gets disabled falls into the release branch and stops
    // holding the computer awake.
    for (LampID id : LampID::allCases()) {
        const LampState lamp = stateOf(store.s(), id);
        if (lamp.enabled && lamp.lit && lamp.action.kind == ActionKind::keepAwake)
            Actions::resume(lamp.action, id.rawValue());
        else
            Actions::release(id.rawValue());
    }
}

std::vector<MenuItem> AppDelegate::statusMenu() const
{
    // Counts the lamps that exist now, which can lag behind the enabled flags until the delayed
    // rebuild has run.
    return statusMenuItems(store.s(), {.lamps = int(lamps.size()), .settings = true});
}

void AppDelegate::fillStatusMenu()
{
    QMenu* menu = statusMenuWidget.get();
    if (!menu)
        return;
    menu->clear();
    // A std::function rather than a plain lambda, because it calls itself for submenus.
    std::function<void(QMenu*, const std::vector<MenuItem>&)> add =
        [&](QMenu* into, const std::vector<MenuItem>& items) {
            for (const MenuItem& item : items) {
                switch (item.kind) {
                case MenuItem::Kind::separator:
                    into->addSeparator();
                    break;
                case MenuItem::Kind::submenu:
                    add(into->addMenu(item.title), item.children);
                    break;
                case MenuItem::Kind::action: {
                    QAction* a = into->addAction(item.title);
                    a->setCheckable(item.checkable);
                    a->setChecked(item.checked);
                    if (!item.shortcut.isEmpty())
                        a->setShortcut(QKeySequence(item.shortcut));
                    // The item is captured by value: the list it comes from is a temporary that is
                    // gone before the user chooses anything.
                    connect(a, &QAction::triggered, this, [this, item] { run(item); });
                    break;
                }
                }
            }
        };
    add(menu, statusMenu());
}

void AppDelegate::run(const MenuItem& item)
{
    // Counted before anything else, so menuBarClicked can tell that a press ended in a choice from
    // this menu.
    ++statusMenuChoices;
    using C = MenuItem::Command;
    switch (item.command) {
    case C::flip:
        if (item.lamp) {
            if (auto found = lamps.find(*item.lamp); found != lamps.end()) {
                // Revealed first, so a tucked-away lamp is in view when it switches.
                found->second.pendant->reveal();
                found->second.pendant->toggle();
            }
        }
        break;
    case C::toggleShown:
        if (item.lamp) {
            const LampID id = *item.lamp;
            // Changes the setting only; the lamp appears or goes with the rebuild that follows.
            store.update([&](AppSettings& next) {
                withLamp(next, id, [](auto& c) { c.enabled = !c.enabled; });
            });
        }
        break;
    case C::revealAll:
        revealAll();
        break;
    case C::newGourdlet: {
        const std::int64_t seed = GourdletConfig::randomSeed();
        store.update([&](AppSettings& next) { next.gourdlet.seed = seed; });
        break;
    }
    case C::quit:
        QCoreApplication::quit();
        break;
    case C::openSettings:
        windowHost.showSettings();
        break;
    case C::none:
        break;
    }
}

void AppDelegate::menuBarClicked()
{
    QScreen* screen = menuBarScreen();
    if (!screen)
        return;
    TopStrip::Press press;
    // The position is read from the pointer when the press is reported; the event itself is used
    // only for its kind and button.
    press.at = DesktopSurroundings::shared()->pointer();
    press.screen = screen->geometry();
    press.barHeight = menuBarHeight(press.screen, screen->availableGeometry());
    // Each lamp passes its window area and a hit test, because a window also covers points where
    // the pendant does not want the mouse. The test shares ownership of the pendant and so keeps
    // it alive.
    for (auto& [id, lamp] : lamps)
        press.lamps.push_back({lamp.window->panel()->geometry(), [pendant = lamp.pendant](Vec2 p) {
                                   return pendant->wantsMouse(p);
                               }});
    press.menuOpen = QApplication::activePopupWidget() != nullptr;
    const std::optional<Vec2> at = TopStrip::stepAsideFrom(press);
    if (!at)
        return;
    // Whether the press opened the tray menu shows only a little later, so the counters are noted
    // now and compared after the grace time. If the menu has opened once since, 4 has become 5 and
    // the press counts as one for the menu.
    const int opensBefore = statusMenuOpens;
    const int choicesBefore = statusMenuChoices;
    QTimer::singleShot(TopStrip::trayGraceMs, this, [this, at = *at, opensBefore, choicesBefore] {
        if (!TopStrip::confirmed(statusMenuOpens != opensBefore ||
                                     statusMenuChoices != choicesBefore,
                                 QApplication::activePopupWidget() != nullptr))
            return;
        // Walks the lamps present when the timer fires, so a rebuild during the grace time does no
        // harm.
        for (auto& [id, lamp] : lamps)
            lamp.pendant->stepAside(at);
    });
}
