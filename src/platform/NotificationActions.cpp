/*
 * Posts notifications with buttons and relays presses and closings. post() needs to know whether
 * the service reads bodies as markup, so it asks for the capabilities first and goes on to
 * notify() when the reply comes; once m_markup is known it goes there directly. notify() sends the
 * notice and enters the number the service returns in m_showing. Signals are passed on only for
 * numbers in that table, and close() and the destructor work from it too.
 */
#include "platform/NotificationActions.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

namespace corvantis::platform {
namespace {

Q_LOGGING_CATEGORY(lcActions, "corvantis.platform.notifications")

const QString notifyService = QStringLiteral("org.freedesktop.Notifications");
const QString notifyPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

NotificationActions::NotificationActions(QObject* parent)
    : NotificationActions(QDBusConnection::sessionBus(), parent)
{
}

NotificationActions::NotificationActions(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Naming the service makes the bus deliver these only when they come from its owner.
    m_bus.connect(notifyService, notifyPath, notifyService, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(notifyService, notifyPath, notifyService, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

NotificationActions::~NotificationActions()
{
    if (!m_bus.isConnected())
        return;
    // Only the keys of m_showing matter; the stored bool is never read. These calls are sent
    // without waiting for a reply.
    for (auto it = m_showing.cbegin(); it != m_showing.cend(); ++it) {
        QDBusMessage call = QDBusMessage::createMethodCall(notifyService, notifyPath, notifyService,
                                                           QStringLiteral("CloseNotification"));
        call << it.key();
        m_bus.send(call);
    }
    m_bus.disconnect(notifyService, notifyPath, notifyService, QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(uint, QString)));
    m_bus.disconnect(notifyService, notifyPath, notifyService, QStringLiteral("NotificationClosed"), this,
                     SLOT(onClosed(uint, uint)));
}

void NotificationActions::post(const Notice& notice, std::function<void(std::optional<uint>)> done)
{
    if (!m_bus.isConnected()) {
        // Here `done` runs before post() returns. On the other paths it runs later, from the event
        // loop, so callers must cope with both.
        done(std::nullopt);
        return;
    }
    if (m_markup) {
        notify(notice, *m_markup, std::move(done));
        return;
    }
    const QDBusMessage ask = QDBusMessage::createMethodCall(notifyService, notifyPath, notifyService,
                                                            QStringLiteral("GetCapabilities"));
    // The watcher is a child of this object: if the object is destroyed first, the reply is
    // dropped and `done` does not run. Notices posted before the first reply each send their own
    // question.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notice, done = std::move(done)](QDBusPendingCallWatcher* w) mutable {
                w->deleteLater();
                const QDBusPendingReply<QStringList> reply = *w;
                // Without an answer, escaping is the safe guess; it is not remembered.
                const bool markup = reply.isError() || reply.value().contains(QStringLiteral("body-markup"));
                if (!reply.isError())
                    m_markup = markup;
                notify(notice, markup, std::move(done));
            });
}

void NotificationActions::notify(const Notice& notice, bool markup, std::function<void(std::optional<uint>)> done)
{
    // For a service with markup, "a & b" goes out as "a &amp; b" and is shown as "a & b". A
    // service without it would show the escape itself, so there the body goes unchanged.
    const QString body = markup ? notice.body.toHtmlEscaped() : notice.body;
    QDBusMessage call =
        QDBusMessage::createMethodCall(notifyService, notifyPath, notifyService, QStringLiteral("Notify"));
    // Notify fixes the order and types of these arguments, hence the explicit uint and int. The 0
    // replaces no earlier notification, and -1 leaves the time on screen to the service.
    call << QStringLiteral("Corvantis") << uint(0) << QString() << notice.title << body << notice.actions
         << notice.hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    qCDebug(lcActions) << "notification not shown:" << reply.error().message();
                    done(std::nullopt);
                    return;
                }
                // Entered before `done` runs, so the caller can already pass the number to close()
                // from inside it.
                m_showing.insert(reply.value(), true);
                done(reply.value());
            });
}

void NotificationActions::close(uint id)
{
    // The number leaves the table before the service is asked, so the NotificationClosed that
    // follows is ignored by onClosed() and closed() is not emitted for it. An unknown or already
    // closed number sends nothing.
    if (!m_showing.remove(id) || !m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(notifyService, notifyPath, notifyService,
                                                       QStringLiteral("CloseNotification"));
    call << id;
    m_bus.send(call);
}

void NotificationActions::onActionInvoked(uint id, const QString& key)
{
    // Every program's notifications share the service's numbers: answer only for our own.
    if (!m_showing.contains(id))
        return;
    // The number stays in m_showing: a pressed notification counts as showing until
    // NotificationClosed arrives or close() is called.
    emit actionInvoked(id, key);
}

void NotificationActions::onClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Removed before closed() is emitted, so a connected slot that asks showing() gets the count
    // without it.
    if (!m_showing.remove(id))
        return;
    emit closed(id);
}

} // namespace corvantis::platform
