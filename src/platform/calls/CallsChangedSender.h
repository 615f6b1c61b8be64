#pragma once

#include <QDBusConnection>

namespace corvantis::platform {

// Sends the calls-changed wake-up and returns at once. For the long-lived app: the bus
// delivers it after this returns, and the desk never waits on the bus while it rings.
void sendCallsChanged(const QDBusConnection& bus = QDBusConnection::sessionBus());

} // namespace corvantis::platform
