/*
 * Plays the panel's side of the tray protocol over the session bus. A registering program leaves
 * its bus name in item, and openMenu uses that name to fetch the menu, flatten it into labels and
 * show a window. choose then looks up an id in labels, takes the window down and sends the click.
 * So an item has to register before openMenu, and openMenu has to succeed before choose can find
 * anything.
 */
#include "StandInTrayHost.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QDateTime>
#include <QRegularExpression>

#include <optional>

namespace {

const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

StandInTrayHost::StandInTrayHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is exported before the name is claimed, so a program that reacts to the name
    // finds something to call. If the export fails, the name is not requested.
    registered = bus.registerObject(watcherPath, this, QDBusConnection::ExportAllContents) &&
                 bus.registerService(watcher);
}

StandInTrayHost::~StandInTrayHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(watcher);
    bus.unregisterObject(watcherPath);
}

QStringList StandInTrayHost::RegisteredStatusNotifierItems() const
{
    return item.isEmpty() ? QStringList() : QStringList{item};
}

// Keeps one item: a later registration replaces the earlier one. A path such as "/Item" sent by
// ":1.42" is stored as ":1.42", which needs the D-Bus call being handled.
void StandInTrayHost::RegisterStatusNotifierItem(const QString& service)
{
    // An item may give its object path instead of its bus name.
    item = service.startsWith(QLatin1Char('/')) ? message().service() : service;
    Q_EMIT StatusNotifierItemRegistered(item);
}

bool StandInTrayHost::openMenu(XcbTestConnection& x, int left, int top, int width, int height)
{
    if (item.isEmpty())
        return false;
    // Id 0 is the menu's root. The reply is ignored, but waiting for it lets the program fill the
    // menu before the layout is read.
    call(QStringLiteral("AboutToShow"), {0});
    // From the root, -1 asks for all levels and the empty list for all properties.
    const QDBusMessage layout = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    // The layout is the second argument, after the revision. An error or timeout leaves the
    // earlier labels and window as they were.
    if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() < 2)
        return false;
    labels.clear();
    readItem(layout.arguments().at(1).value<QDBusArgument>());
    window = std::make_unique<XcbTestWindow>(
        x, XcbWindowSpec::popupMenu(left, top, width, height, "wrapper-2.0", "Wrapper-2.0"));
    window->map();
    return true;
}

void StandInTrayHost::closeMenu()
{
    window.reset();
}

bool StandInTrayHost::choose(const QRegularExpression& label)
{
    // There is no early exit, so the last matching label wins.
    std::optional<int> id;
    for (const auto& [itemId, text] : labels)
        if (label.match(text).hasMatch())
            id = itemId;
    closeMenu();
    if (!id)
        return false;
    // Events get no reply.
    QDBusMessage event = menuCall(QStringLiteral("Event"));
    // The variant wrapper and the uint cast give the argument types the Event method expects: int,
    // string, variant, unsigned int.
    event.setArguments({*id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)),
                        uint(QDateTime::currentSecsSinceEpoch())});
    // True means the message was queued, not that the program acted on it.
    return QDBusConnection::sessionBus().send(event);
}

QString StandInTrayHost::describe() const
{
    QStringList items;
    for (const auto& [id, text] : labels)
        items << QStringLiteral("%1 %2").arg(id).arg(text);
    return items.join(QStringLiteral(", "));
}

QDBusMessage StandInTrayHost::menuCall(const QString& method) const
{
    return QDBusMessage::createMethodCall(item, QStringLiteral("/MenuBar"),
                                          QStringLiteral("com.canonical.dbusmenu"), method);
}

QDBusMessage StandInTrayHost::call(const QString& method, const QVariantList& arguments)
{
    QDBusMessage m = menuCall(method);
    m.setArguments(arguments);
    // Blocks for up to 5 seconds without running the event loop; a timeout comes back as an error
    // message.
    return QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
}

// Reading advances the argument, so the steps must follow the (ia{sv}av) order. Parents are added
// before their children, which keeps labels in menu order; an entry without a label gets empty
// text.
void StandInTrayHost::readItem(const QDBusArgument& argument)
{
    int id = 0;
    QVariantMap properties;
    argument.beginStructure();
    argument >> id >> properties;
    labels.emplace_back(id, properties.value(QStringLiteral("label")).toString());
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        readItem(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
}
