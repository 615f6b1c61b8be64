#pragma once

#include "records/PlannedReminder.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

// The service's reminder endpoints: the list of reminders planned for the coming two days,
// and, per fired reminder, that it was seen here or that the phone should ring. Nothing is
// retried and nothing throws; a 401 or 410 here is an ordinary failure that never touches the
// account.
namespace corvantis {

enum class ReminderUpload { accepted, conflict, failed };

// How the reminders desk reaches the service. Results arrive later on the caller's thread,
// never from within the call that started the request.
class RemindersServing {
public:
    virtual ~RemindersServing() = default;
    virtual void upload(const QList<PlannedReminder>& reminders, qint64 todosRev, qint64 memoryRev,
                        const QString& token, std::function<void(ReminderUpload)> done) = 0;
    // `done` runs when the report went out or failed; the outcome is not kept.
    virtual void seen(const QString& id, const QString& token, std::function<void()> done) = 0;
    virtual void ring(const QString& id, const QString& token, std::function<void()> done) = 0;
};

class RemindersClient : public QObject, public RemindersServing {
    Q_OBJECT
public:
    static constexpr int timeoutMs = 15000;

    // `base` empty: the service's base URL as the build (or a test) sets it.
    explicit RemindersClient(QUrl base = {}, int timeout = timeoutMs, QObject* parent = nullptr);

    void upload(const QList<PlannedReminder>& reminders, qint64 todosRev, qint64 memoryRev, const QString& token,
                std::function<void(ReminderUpload)> done) override;
    void seen(const QString& id, const QString& token, std::function<void()> done) override;
    void ring(const QString& id, const QString& token, std::function<void()> done) override;

    // {"todos_rev", "memory_rev", "reminders": [{"id", "title", "body", "kind", "fire_at"}]}
    static QJsonObject body(const QList<PlannedReminder>& reminders, qint64 todosRev, qint64 memoryRev);

private:
    void send(const QByteArray& verb, const QStringList& path, const QString& token,
              const std::optional<QByteArray>& json, std::function<void(int status)> done);

    QUrl m_base;
    int m_timeoutMs;
    QNetworkAccessManager m_network;
};

} // namespace corvantis
