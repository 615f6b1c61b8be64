/*
 * Broadcasts a signal without arguments on a connected bus, and does nothing on an unconnected
 * one.
 */
#include "platform/calls/CallsChangedSender.h"

#include "platform/CallsChangedBus.h"

#include <QDBusMessage>

namespace corvantis::platform {

void sendCallsChanged(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return;
    // send() is not const; the copy shares the same underlying connection.
    QDBusConnection connection = bus;
    connection.send(QDBusMessage::createSignal(QString::fromLatin1(callsChangedPath),
                                               QString::fromLatin1(callsChangedInterface),
                                               QString::fromLatin1(callsChangedMember)));
}

} // namespace corvantis::platform
