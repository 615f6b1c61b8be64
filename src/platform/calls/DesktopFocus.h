#pragma once

#include "calls/CallSeams.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace corvantis::platform {

// Whether the desktop's do-not-disturb is on: GNOME's "show banners" setting read through the
// settings portal, and the notification server's Inhibited flag where it has one (Plasma).
// Both are fetched without waiting and followed through their change signals; state() only
// reads what is known. Unreadable when neither answered.
class DesktopFocus : public QObject {
    Q_OBJECT
public:
    explicit DesktopFocus(QObject* parent = nullptr);
    DesktopFocus(QDBusConnection session, QObject* parent);

    CallFocus state() const;

signals:
    void changed();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
    void onNotificationProperties(const QString& interface, const QVariantMap& values, const QStringList& invalidated);

private:
    QDBusConnection m_session;
    std::optional<bool> m_bannersOff;
    std::optional<bool> m_inhibited;
};

} // namespace corvantis::platform
