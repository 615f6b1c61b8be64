#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

// Notifications that offer buttons, through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Posting is asynchronous: the service
// answers with the notification's number, and later tells which button was pressed or that
// the notification went away. Only the service that owns the well-known name is listened to,
// and only for notifications this object posted, so no other program can press our buttons.
namespace corvantis::platform {

class NotificationActions : public QObject {
    Q_OBJECT
public:
    struct Notice {
        QString title;
        QString body;
        // Pairs of action key and label, as the service expects them. The key "default" is
        // the click on the notification itself and needs no visible label.
        QStringList actions;
        QVariantMap hints;
    };

    explicit NotificationActions(QObject* parent = nullptr);
    NotificationActions(QDBusConnection bus, QObject* parent);
    // Closes what this object still shows: its buttons would answer nobody once it is gone.
    ~NotificationActions() override;

    // `done` runs once, with the service's number for the notification, or nothing when no
    // service took it (no bus, no service, an error reply).
    void post(const Notice& notice, std::function<void(std::optional<uint>)> done);
    void close(uint id);

    bool connected() const { return m_bus.isConnected(); }
    // How many of this object's notifications the service still shows.
    qsizetype showing() const { return m_showing.size(); }

signals:
    // A button (or, with "default", the notification itself) was pressed.
    void actionInvoked(uint id, const QString& key);
    // The notification went away: dismissed, expired, or closed by a program.
    void closed(uint id);

private slots:
    void onActionInvoked(uint id, const QString& key);
    void onClosed(uint id, uint reason);

private:
    void notify(const Notice& notice, bool markup, std::function<void(std::optional<uint>)> done);

    QDBusConnection m_bus;
    // Whether the service reads bodies as markup, which a title like "<b>" could then forge;
    // asked once, before the first notification.
    std::optional<bool> m_markup;
    QHash<uint, bool> m_showing;
};

} // namespace corvantis::platform
