#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace corvantis::test {

// A desktop notification service (org.freedesktop.Notifications) for tests on a private
// session bus: it keeps what it was asked to show and lets the test press buttons.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id = 0;
        QString app;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        bool open = true;
    };

    explicit FakeNotificationServer(QDBusConnection bus, QObject* parent = nullptr);
    ~FakeNotificationServer() override;
    bool registered() const { return m_registered; }

    const QList<Shown>& shown() const { return m_shown; }
    QList<Shown> showing() const;
    // The person presses a button; the service then closes the notification, as most do.
    void press(uint id, const QString& key);
    // The person presses a button on a service that leaves the notification up until the program
    // that posted it closes it (GNOME Shell and Plasma keep notifications that carry actions).
    void pressKeepingItUp(uint id, const QString& key);

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    QList<Shown> m_shown;
    uint m_next = 1;
};

} // namespace corvantis::test
