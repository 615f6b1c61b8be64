/*
 * Plays the desktop's notification service on the bus connection it is given. The constructor
 * exports the object and claims the service name, Notify records each request under a rising id,
 * and CloseNotification marks an entry closed and signals it. The press methods send the signals
 * that a person's click would cause, so a test can drive a client over the bus.
 */
#include "FakeNotificationServer.h"

namespace corvantis::test {
namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

FakeNotificationServer::FakeNotificationServer(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{
    // The object is exported before the name is claimed, so a client that sees the service can
    // already call it.
    m_registered = m_bus.isConnected()
        && m_bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && m_bus.registerService(serviceName);
}

FakeNotificationServer::~FakeNotificationServer()
{
    if (!m_registered)
        return;
    m_bus.unregisterService(serviceName);
    m_bus.unregisterObject(objectPath);
}

QList<FakeNotificationServer::Shown> FakeNotificationServer::showing() const
{
    QList<Shown> out;
    // m_shown keeps closed entries as well, so the open ones have to be picked out.
    for (const Shown& s : m_shown)
        if (s.open)
            out.append(s);
    return out;
}

void FakeNotificationServer::press(uint id, const QString& key)
{
    emit ActionInvoked(id, key);
    CloseNotification(id);
}

void FakeNotificationServer::pressKeepingItUp(uint id, const QString& key)
{
    emit ActionInvoked(id, key);
}

uint FakeNotificationServer::Notify(const QString& app, uint, const QString&, const QString& summary,
                                    const QString& body, const QStringList& actions, const QVariantMap& hints, int)
{
    // The replaces id is ignored: each call adds a new entry.
    m_shown.append(Shown{m_next, app, summary, body, actions, hints, true});
    return m_next++;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    for (Shown& s : m_shown) {
        // An unknown or already closed id sends no signal, so NotificationClosed goes out once per
        // notification.
        if (s.id == id && s.open) {
            s.open = false;
            emit NotificationClosed(id, 2);
        }
    }
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    vendor = QStringLiteral("Corvantis tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

} // namespace corvantis::test
