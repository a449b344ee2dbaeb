// A stand-in for a StatusNotifierItem tray (xfce4-panel's status tray, Plasma's): it owns
// org.kde.StatusNotifierWatcher on the session bus with a host registered, so the toolkit puts
// the program's tray icon there, and it opens the icon's menu as such a panel does: it asks the
// program to fill the menu in (com.canonical.dbusmenu AboutToShow), draws the menu in a window
// of its own process, and on a choice takes the window down and sends the item's "clicked".
#pragma once

#include "../../platform/x11/desktop/XcbTestWindow.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QDBusArgument;
class QRegularExpression;

class StandInTrayHost : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

public:
    StandInTrayHost();
    ~StandInTrayHost() override;

    // The watcher's name was free and is ours.
    bool registered = false;
    // The bus name of the program whose item registered.
    QString item;

    QStringList RegisteredStatusNotifierItems() const;
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

    // Opens the item's menu in a window over the given rectangle (screen pixels), as the panel
    // does: the program fills the menu in, then the panel's window shows.
    bool openMenu(XcbTestConnection& x, int left, int top, int width, int height);
    // The menu closes without a choice.
    void closeMenu();
    // The item whose label matches is chosen: the menu goes away first, as GTK takes it down
    // before the item acts.
    bool choose(const QRegularExpression& label);
    // The items of the menu last opened: id and label.
    QString describe() const;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QDBusMessage menuCall(const QString& method) const;
    QDBusMessage call(const QString& method, const QVariantList& arguments);
    // One (ia{sv}av) layout entry and its children.
    void readItem(const QDBusArgument& argument);

    std::vector<std::pair<int, QString>> labels;
    std::unique_ptr<XcbTestWindow> window;
};
