/*
 * Creates the settings and welcome windows on demand, keeps them for later calls, and shows them
 * and the alert through one path that sets the regular policy. Closing or hiding a window leads to
 * a recount, and the policy drops to accessory when no counted window is left. An event filter on
 * the two kept windows notices closes, while the alert reports its own end. The settings window is
 * bound to the language it was built in and is replaced when that differs.
 */
#include "app/WindowHost.h"

#include "actions/Actions.h"
#include "model/L10n.h"
#include "model/Store.h"
#include "platform/desktop/AppearanceSettings.h"
#include "scene/OverlayPanel.h"
#include "ui/SettingsView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

#include <cstdio>

namespace {

constexpr Qt::WindowFlags windowFlags = Qt::Window | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                        Qt::WindowMinimizeButtonHint;

// The running desktop's name as XDG_CURRENT_DESKTOP gives it first; empty when unset.
QString desktopName()
{
    // Splitting an empty string still yields one empty entry, so first() is valid when the
    // variable is unset. A value of "ubuntu:GNOME" gives "ubuntu".
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').first();
}

QScreen* screenForWindows()
{
    if (QScreen* s = QGuiApplication::screenAt(QCursor::pos()))
        return s;
    return QGuiApplication::primaryScreen();
}

// A fixed size that fits the screen: a short screen gets a shorter window whose pane scrolls.
void fitAndCentre(QWidget* window, QSize wanted)
{
    QScreen* screen = screenForWindows();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Keeps 48 units of height free. With 1366 x 720 available, a wanted 600 x 800 becomes 600
        // x 672.
        wanted = wanted.boundedTo(area.size() - QSize(0, 48));
        window->setFixedSize(wanted);
        window->move(area.center() - QPoint(wanted.width() / 2, wanted.height() / 2));
    } else {
        window->setFixedSize(wanted);
    }
}

} // namespace

WindowHost::WindowHost(Store& store, QObject* parent)
    : QObject(parent)
    , store(store)
{
}

WindowHost::~WindowHost()
{
    // Both windows are created without a parent, so nothing else deletes them. The guarded
    // pointers read null if a window has already gone, and deleting null does nothing.
    delete settings;
    delete welcome;
}

void WindowHost::showSettings(std::optional<LampID> lamp)
{
    // The pane is stored first because select() below reads it back from the store, for a new
    // window and an existing one alike. A lamp without a matching pane falls back to the gourdlet
    // pane.
    if (lamp)
        store.setPane(
            SettingsPane::fromRawValue(lamp->rawValue()).value_or(SettingsPane::gourdlet));
    ShortcutList::shared().refresh();
    if (settings && settingsLanguage != L10n::isChinese()) {
        // The tabs' texts are fixed when they are made. The old window goes once control has
        // left it: a language change starts in one of its own controls.
        settings->hide();
        settings->deleteLater();
        settings = nullptr;
    }
    if (!settings) {
        settings = new SettingsTabs(store, ShortcutList::shared(),
                                    {.showWelcome = [this] { showWelcome(); }});
        settings->setWindowFlags(windowFlags);
        settingsLanguage = L10n::isChinese();
        WindowCommands::install(settings, {.openSettings = [this] { showSettings(); },
                                           .hideWindows = [this] { hideWindows(); },
                                           .quit = [] { QCoreApplication::quit(); }});
        // The tab bar's height is added to the fixed size so that the tabs take no room from the
        // pane.
        const QSize tabBar(0, settings->tabBar()->sizeHint().height());
        fitAndCentre(settings, SettingsTabs::size + tabBar);
        watchClose(settings);
    }
    settings->select(store.pane());
    present(settings);
}

void WindowHost::showWelcome()
{
    if (!welcome) {
        // Closing from within the view passes through the event filter like any other close, so
        // the user is marked as welcomed there too. The pointer is tested because the callback can
        // outlive the window.
        welcome = new WelcomeView(store, [this] {
            if (welcome)
                welcome->close();
        });
        welcome->setWindowFlags(windowFlags);
        WindowCommands::install(welcome, {.openSettings = [this] { showSettings(); },
                                          .hideWindows = [this] { hideWindows(); },
                                          .quit = [] { QCoreApplication::quit(); }});
        fitAndCentre(welcome, welcome->fittingSize());
        watchClose(welcome);
    }
    present(welcome);
}

void WindowHost::explainAutomation()
{
    if (explainedAutomation)
        return;
    // Set before the alert is built, so a repeated request while it is still open does not add a
    // second one.
    explainedAutomation = true;

    const QString desktop = desktopName();
    auto* alert =
        new QMessageBox(QMessageBox::Information, L("Gourdlet灯", "Glowhook"),
                        L("Gourdlet灯切换不了深色模式", "Glowhook can't switch Dark Mode"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setInformativeText(
        (desktop.isEmpty() ? L("这个桌面", "This desktop")
                           : L("这个桌面（%1）", "This desktop (%1)").arg(desktop)) +
        L("没有Gourdlet灯能改的深色和浅色外观设置。在 GNOME、KDE Plasma 这类桌面上它能自己切换；"
          "在这里，请在桌面自己的外观设置里切换。",
          " has no light and dark style setting that Glowhook can change. On desktops such as "
          "GNOME and KDE Plasma it switches by itself; here, switch in the desktop's own "
          "appearance settings."));
    // Stays null when there is no settings command to run, and the finished handler then has
    // nothing to launch.
    QPushButton* open = nullptr;
    if (!AppearanceSettings::command().empty()) {
        open = alert->addButton(L("打开设置", "Open Settings"), QMessageBox::AcceptRole);
        alert->addButton(L("以后再说", "Not Now"), QMessageBox::RejectRole);
    } else {
        alert->addButton(L("好", "OK"), QMessageBox::AcceptRole);
    }
    connect(alert, &QMessageBox::finished, this, [this, alert, open] {
        if (open && alert->clickedButton() == open) {
            std::string error;
            if (!AppearanceSettings::open(&error))
                std::fprintf(stderr, "Glowhook: cannot open the appearance settings: %s\n",
                             error.c_str());
        }
        // The alert has no event filter, so it asks for the recount itself. It passes itself as
        // closing because it may still be alive at this point.
        applyAccessoryRule(alert);
    });
    present(alert);
}

void WindowHost::followLanguage()
{
    if (!settings || !settings->isVisible() || settingsLanguage == L10n::isChinese())
        return;
    // Read before showSettings(), which discards the old window and centres the new one.
    const QPoint at = settings->pos();
    showSettings();
    settings->move(at);
}

void WindowHost::followColourScheme()
{
    UiLook::apply(Actions::isDark());
}

void WindowHost::hideWindows()
{
    // Hiding sends no close event, so the welcome window is not marked as seen, and the recount
    // has to be requested here.
    for (QWidget* w : {static_cast<QWidget*>(settings), static_cast<QWidget*>(welcome)}) {
        if (w)
            w->hide();
    }
    applyAccessoryRule(nullptr);
}

bool WindowHost::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && event->isAccepted()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window == welcome && !store.s().onboarded)
            store.update([](AppSettings& s) { s.onboarded = true; });
        // Once the window has gone, so it does not count itself.
        const QPointer<QWidget> closing(window);
        // If the window is deleted before the timer fires, the guarded pointer becomes null and
        // the count excludes nothing. A raw pointer would dangle.
        QTimer::singleShot(0, this, [this, closing] { applyAccessoryRule(closing); });
    }
    return QObject::eventFilter(watched, event);
}

// With one window on the screen and one minimised, the result is 2 when minimised is true and 1
// when it is false. Lamps, popups, tooltips and frameless windows are left out, as is the closing
// window.
int WindowHost::countingWindows(const QWidget* closing, bool minimised) const
{
    int count = 0;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == closing || qobject_cast<const OverlayPanel*>(w) || w->windowType() == Qt::Popup ||
            w->windowType() == Qt::ToolTip || w->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        if (w->isMinimized() ? minimised : w->isVisible())
            ++count;
    }
    return count;
}

void WindowHost::applyAccessoryRule(const QWidget* closing)
{
    // This can only lower the policy to accessory; present() is what raises it.
    if (countingWindows(closing, true) == 0)
        regular_ = false;
}

void WindowHost::present(QWidget* window)
{
    regular_ = true;
    // Clears just the minimised bit, so a window that was minimised comes back and its other
    // states are kept.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void WindowHost::watchClose(QWidget* window)
{
    window->installEventFilter(this);
}
