// The user's session bus, reached only where one already runs: never started on demand (an
// autolaunched bus daemon would outlive us).
#pragma once

#include <QDBusConnection>
#include <QString>

namespace SessionBus {

// DBUS_SESSION_BUS_ADDRESS, else the per-user bus socket in XDG_RUNTIME_DIR when it exists;
// empty when there is no session bus.
QString address();

// One shared connection to that bus, reconnected after it was lost; not connected when there
// is no bus. Usable from any thread.
QDBusConnection connection();

} // namespace SessionBus
