/*
 * Keeps two cached answers about do-not-disturb, one from the banner setting and one from the
 * notification server, and combines them in state(). For both sources the constructor first
 * subscribes to changes and then asks for the present value, so that a change in between is not
 * missed. Replies and change signals write the same optional fields and emit changed(); a field
 * stays empty until its source has told something.
 */
#include "platform/calls/DesktopFocus.h"

#include "platform/PortalSettings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace corvantis::platform {
namespace {

const QString kGroup = QStringLiteral("org.gnome.desktop.notifications");
const QString kKey = QStringLiteral("show-banners");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

using PortalSettings::innermost;

// Passes the first argument of a good reply to `ok`, without its variants. An error, a timeout
// after 5 seconds, an empty reply or an unconnected bus is dropped silently, which leaves the
// caller's field unknown.
void askFocus(QObject* context, const QDBusConnection& bus, const QDBusMessage& m, std::function<void(const QVariant&)> ok)
{
    if (!bus.isConnected())
        return;
    auto* w = new QDBusPendingCallWatcher(bus.asyncCall(m, 5000), context);
    QObject::connect(w, &QDBusPendingCallWatcher::finished, context, [w, ok] {
        // Deleted later because this runs inside the watcher's own signal.
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            ok(innermost(reply.arguments().first()));
    });
}

} // namespace

DesktopFocus::DesktopFocus(QObject* parent)
    : DesktopFocus(QDBusConnection::sessionBus(), parent)
{
}

DesktopFocus::DesktopFocus(QDBusConnection session, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
{
    PortalSettings::followChanges(m_session, this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    const QDBusMessage read = PortalSettings::readCall(QStringLiteral("Read"), kGroup, kKey);
    askFocus(this, m_session, read, [this](const QVariant& v) {
        if (v.typeId() != QMetaType::Bool)
            return;
        // The setting says that banners show, the field that they are off: false from the portal
        // becomes true here.
        m_bannersOff = !v.toBool();
        emit changed();
    });

    m_session.connect(kNotifications, kNotificationsPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(onNotificationProperties(QString, QVariantMap, QStringList)));
    QDBusMessage get = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kNotifications << QStringLiteral("Inhibited");
    askFocus(this, m_session, get, [this](const QVariant& v) {
        if (v.typeId() != QMetaType::Bool)
            return;
        m_inhibited = v.toBool();
        emit changed();
    });
}

CallFocus DesktopFocus::state() const
{
    // Tests whether the optionals hold a value, not what they hold: with banners known to show and
    // Inhibited unknown, the result is {true, false}.
    if (!m_bannersOff && !m_inhibited)
        return {false, false};
    // One source is enough to turn it on; an unknown one counts as off.
    return {true, m_bannersOff.value_or(false) || m_inhibited.value_or(false)};
}

void DesktopFocus::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The portal announces every setting through this one signal.
    if (group != kGroup || key != kKey)
        return;
    const QVariant v = innermost(value.variant());
    if (v.typeId() != QMetaType::Bool)
        return;
    m_bannersOff = !v.toBool();
    emit changed();
}

void DesktopFocus::onNotificationProperties(const QString& interface, const QVariantMap& values, const QStringList&)
{
    // A property named only in the invalidated list brings no value, so the last known one stays.
    if (interface != kNotifications || !values.contains(QStringLiteral("Inhibited")))
        return;
    m_inhibited = innermost(values.value(QStringLiteral("Inhibited"))).toBool();
    emit changed();
}

} // namespace corvantis::platform
