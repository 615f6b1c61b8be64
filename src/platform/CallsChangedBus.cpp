/*
 * Sends and receives the D-Bus signal that tells other processes the calls changed.
 * installCallsChangedPoster() hooks postCallsChanged() into CallBox for the sending side. On the
 * receiving side a CallsChangedWatcher subscribes to the same path, interface and member and turns
 * the signal into its own changed().
 */
#include "platform/CallsChangedBus.h"

#include "agentrecords/CallBox.h"

#include <QDBusMessage>
#include <QLoggingCategory>

namespace corvantis::platform {
namespace {
Q_LOGGING_CATEGORY(lcBus, "corvantis.platform.dbus")
}

bool postCallsChanged(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    // Copies of a QDBusConnection share one underlying connection, so the signal and the ping
    // below keep their order.
    QDBusConnection connection = bus;
    const QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(callsChangedPath),
                                                           QString::fromLatin1(callsChangedInterface),
                                                           QString::fromLatin1(callsChangedMember));
    if (!connection.send(signal)) {
        qCDebug(lcBus) << "calls-changed not sent:" << connection.lastError().message();
        return false;
    }
    // Messages leave in order: once the bus answers this ping, the signal is out.
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // Blocks for at most 1000 ms. The reply is not looked at: after a timeout the result is still
    // true.
    connection.call(ping, QDBus::Block, 1000);
    return true;
}

void installCallsChangedPoster()
{
    CallBox::setChangePoster([] { postCallsChanged(); });
}

CallsChangedWatcher::CallsChangedWatcher(QObject* parent)
    : CallsChangedWatcher(QDBusConnection::sessionBus(), parent)
{
}

CallsChangedWatcher::CallsChangedWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent)
{
    if (!bus.isConnected())
        return;
    // The empty service name accepts the signal from any sender.
    m_listening = bus.connect(QString(), QString::fromLatin1(callsChangedPath),
                              QString::fromLatin1(callsChangedInterface),
                              QString::fromLatin1(callsChangedMember), this, SLOT(onSignal()));
}

void CallsChangedWatcher::onSignal()
{
    emit changed();
}

} // namespace corvantis::platform
