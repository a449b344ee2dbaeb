/*
 * Finds the address of a running session bus and keeps one named Qt connection to it, looked up
 * afresh on each call and rebuilt under a lock once it has dropped.
 */
#include "platform/desktop/SessionBus.h"

#include <QFileInfo>

#include <mutex>

namespace SessionBus {

QString address()
{
    const QString fromEnv = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString socket = runtime + "/bus";
        const QFileInfo info(socket);
        if (info.exists() && !info.isDir() && !info.isFile())
            return "unix:path=" + socket;
    }
    return {};
}

QDBusConnection connection()
{
    static const QString name = QStringLiteral("glowhook-session");
    static std::mutex lock;
    std::lock_guard guard(lock);
    QDBusConnection bus(name);
    if (bus.isConnected())
        return bus;
    // connectToBus hands back an existing connection of the same name, so the dead one must go
    // first.
    QDBusConnection::disconnectFromBus(name);
    const QString where = address();
    if (where.isEmpty())
        return QDBusConnection(name);
    return QDBusConnection::connectToBus(where, name);
}

} // namespace SessionBus
