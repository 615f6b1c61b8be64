#pragma once

#include "fakeservice/FakeService.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvantis::test {

// The service's side of reminders: the list each user uploaded with the revisions it was
// planned from, and the seen and ring reports per reminder. An upload planned from revisions
// older than the ones the service holds for the user is refused with 409, as the service
// refuses a list planned from documents it has already moved past.
class FakeReminders : public QObject {
    Q_OBJECT
public:
    struct Upload {
        qint64 todosRev = 0;
        qint64 memoryRev = 0;
        QJsonArray reminders;
    };

    // Registers PUT /v1/reminders, POST /v1/reminders/<id>/seen and /ring on `service`.
    explicit FakeReminders(FakeService& service, QObject* parent = nullptr);

    // The revisions of todos.md and memory.md the service holds for `user`.
    void setRevisions(const QString& user, qint64 todos, qint64 memory);

    std::optional<Upload> stored(const QString& user) const;
    int uploads() const { return m_uploads; }
    QStringList seen() const { return m_seen; }
    QStringList rung() const { return m_rung; }

signals:
    void reported();

private:
    QHash<QString, Upload> m_stored;
    QHash<QString, std::pair<qint64, qint64>> m_revisions;
    int m_uploads = 0;
    QStringList m_seen;
    QStringList m_rung;
};

} // namespace corvantis::test
