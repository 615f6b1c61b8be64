/*
 * Stores each user's last accepted reminder upload and records which reminders were reported seen
 * or rung. An upload is judged against the revisions given to setRevisions, and accepting one does
 * not move them. The reported signal follows each seen or ring report.
 */
#include "fakeservice/FakeReminders.h"

namespace corvantis::test {

FakeReminders::FakeReminders(FakeService& service, QObject* parent) : QObject(parent)
{
    service.route("PUT", QStringLiteral("/v1/reminders"), [this](const FakeRequest& request, const FakeService::Args&) {
        // Counted before the checks, so refused uploads count as well.
        ++m_uploads;
        const QJsonObject body = request.json().object();
        const QJsonValue todos = body.value(QStringLiteral("todos_rev"));
        const QJsonValue memory = body.value(QStringLiteral("memory_rev"));
        const QJsonValue reminders = body.value(QStringLiteral("reminders"));
        if (!todos.isDouble() || !memory.isDouble() || !reminders.isArray())
            return FakeReply::text(422, "bad body");
        const Upload upload{todos.toInteger(), memory.toInteger(), reminders.toArray()};
        // A user with no revisions set is held at 0 and 0.
        const auto held = m_revisions.value(request.user, {0, 0});
        // One revision behind is enough to refuse. Held at 5 and 3, an upload with 6 and 2 is
        // stale, while 5 and 3 passes.
        if (upload.todosRev < held.first || upload.memoryRev < held.second)
            return FakeReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("stale")}}, 409);
        // Replaces the whole earlier upload; a refused one leaves it as it was.
        m_stored.insert(request.user, upload);
        return FakeReply::empty(204);
    });
    service.route("POST", QStringLiteral("/v1/reminders/<id>/seen"),
                  [this](const FakeRequest&, const FakeService::Args& args) {
                      // Appended before the signal, so a slot already finds the id. Repeated
                      // reports are kept as separate entries.
                      m_seen.append(args.value(QStringLiteral("id")));
                      emit reported();
                      return FakeReply::empty(204);
                  });
    service.route("POST", QStringLiteral("/v1/reminders/<id>/ring"),
                  [this](const FakeRequest&, const FakeService::Args& args) {
                      m_rung.append(args.value(QStringLiteral("id")));
                      emit reported();
                      return FakeReply::json(QJsonObject{{QStringLiteral("rung"), 1}});
                  });
}

void FakeReminders::setRevisions(const QString& user, qint64 todos, qint64 memory)
{
    m_revisions.insert(user, {todos, memory});
}

std::optional<FakeReminders::Upload> FakeReminders::stored(const QString& user) const
{
    // Tells a user who never had an upload accepted from one whose upload held no reminders.
    const auto it = m_stored.constFind(user);
    if (it == m_stored.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace corvantis::test
