#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

class QObject;

namespace corvantis::platform {

// The freedesktop settings portal on the session bus: where the desktop's own settings (GNOME's
// among them) are read, and where their changes are announced.
namespace PortalSettings {

// A call of the portal's `method` ("Read", or "ReadOne" from version 2 on) for one setting.
QDBusMessage readCall(const QString& method, const QString& group, const QString& key);

// Connects the portal's SettingChanged to `receiver`'s `slot`, which takes (QString group,
// QString key, QDBusVariant value); false when the bus refuses.
bool followChanges(QDBusConnection& session, QObject* receiver, const char* slot);

// A value without the D-Bus variants around it: Read wraps a setting in two, ReadOne and the
// change signal in one.
QVariant innermost(QVariant value);

} // namespace PortalSettings

} // namespace corvantis::platform
