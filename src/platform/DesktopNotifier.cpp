#include "platform/DesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace corvantis::platform {
namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
} // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool DesktopNotifier::available() const
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    return m_bus.interface()->isServiceRegistered(service).value();
}

bool DesktopNotifier::bodyMayBeMarkup() const
{
    QDBusMessage ask = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"), service,
                                                      QStringLiteral("GetCapabilities"));
    const QDBusMessage reply = m_bus.call(ask, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return true; // unknown: read as the servers that do interpret it
    return reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
}

bool DesktopNotifier::post(const QString& title, const QString& body)
{
    if (!available())
        return false;
    // The body is titles and names agents and co-workers wrote. A server with body markup would
    // read "<a href=…>" or "<img src=…>" in them as markup: there it goes out escaped, so it
    // shows as the text it is. The summary is never markup.
    const QString shown = bodyMayBeMarkup() ? body.toHtmlEscaped() : body;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                                       service, QStringLiteral("Notify"));
    QVariantMap hints;
    // The app plays its own cue; the notification itself stays silent.
    hints.insert(QStringLiteral("suppress-sound"), true);
    call << QStringLiteral("Corvantis") << uint(0) << QString() << title << shown << QStringList() << hints
         << int(-1);
    return m_bus.send(call);
}

void agentsCompleted(Notifier& notifier, const QStringList& titles)
{
    for (const QString& title : titles)
        notifier.post(QStringLiteral("Claude closed one out"), title);
}

void agentsWantToSend(Notifier& notifier, const QList<PendingSend>& items)
{
    for (const PendingSend& item : items)
        notifier.post(QStringLiteral("Claude wants to send this to ") + item.peer,
                      item.title + QStringLiteral(" — waiting for you in the Coworker tab"));
}

} // namespace corvantis::platform
