#include "platform/PortalSettings.h"

#include <QDBusVariant>

namespace corvantis::platform::PortalSettings {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

QDBusMessage readCall(const QString& method, const QString& group, const QString& key)
{
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    read << group << key;
    return read;
}

bool followChanges(QDBusConnection& session, QObject* receiver, const char* slot)
{
    // The slot's signature is matched by type name: a type not yet known to the meta-type
    // system makes the connection fail, silently, and no change would ever arrive.
    qRegisterMetaType<QDBusVariant>();
    return session.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), receiver, slot);
}

QVariant innermost(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace corvantis::platform::PortalSettings
