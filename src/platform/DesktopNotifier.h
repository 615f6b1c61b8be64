#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

// Local notifications through the desktop's notification service (org.freedesktop.Notifications
// on the session bus). Without a bus or without a service nothing is posted and nothing fails.
namespace corvantis::platform {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Posts one notification; false when it could not be handed to a service.
    virtual bool post(const QString& title, const QString& body) = 0;
};

class DesktopNotifier final : public Notifier {
public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());
    bool post(const QString& title, const QString& body) override;
    bool available() const;

private:
    // Whether the notification server may read the body as markup ("body-markup").
    bool bodyMayBeMarkup() const;
    QDBusConnection m_bus;
};

// The two announcements of agent work: a completed task, and a hand-off waiting for approval.
void agentsCompleted(Notifier& notifier, const QStringList& titles);
struct PendingSend {
    QString title;
    QString peer;
};
void agentsWantToSend(Notifier& notifier, const QList<PendingSend>& items);

} // namespace corvantis::platform
