#pragma once

#include "platform/MotionSetting.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <optional>

namespace corvantis::platform {

// GNOME's animations switch ("enable-animations" of org.gnome.desktop.interface) read through
// the freedesktop settings portal on the session bus, and followed through its SettingChanged
// signal: animations off means reduced motion. The first read goes out without waiting; no bus,
// no portal or no such key leaves motion on.
class DesktopMotionSetting final : public MotionSetting {
    Q_OBJECT
public:
    // `readTimeoutMs` bounds the first read, and so waitForFirstAnswer().
    explicit DesktopMotionSetting(QDBusConnection session = QDBusConnection::sessionBus(), int readTimeoutMs = 5000,
                                  QObject* parent = nullptr);

    bool reduceMotion() const override { return m_reduce; }
    // Holds the caller until the first read has an answer or its time is up: the first window
    // decides once whether it plays its launch animation.
    void waitForFirstAnswer();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void ask(const QString& method);
    void answered(const QDBusPendingCall& call, const QString& method);
    void take(const QVariant& value);

    QDBusConnection m_session;
    int m_readTimeoutMs;
    std::optional<QDBusPendingCall> m_pending;
    QString m_asking;
    bool m_answered = false;
    bool m_reduce = false;
};

} // namespace corvantis::platform
