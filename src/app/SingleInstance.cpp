/*
 * Claims a name on the session bus, and the process that fails to get it sends Activate to the
 * owner instead.
 */
#include "app/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cstdio>

bool SingleInstance::claim(std::function<void()> onActivate)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "Glowhook: no session bus, so a second start is not noticed\n");
        return true;
    }
    // Stored before the name is claimed, so a request has something to run as soon as it can
    // arrive.
    activated = std::move(onActivate);
    if (bus.registerService(serviceName)) {
        bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
        return true;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, "Activate");
    // Waits at most two seconds and ignores the reply, so this start gives way even if the owner
    // does not answer.
    bus.call(call, QDBus::Block, 2000);
    return false;
}

void SingleInstance::Activate()
{
    if (activated)
        activated();
}
