/*
 * Converts planned reminders to and from JSON. Both directions share the same five keys and the
 * same two words for the kind, so a change to one side must be made on the other too.
 */
#include "records/PlannedReminder.h"

#include <QJsonValue>

namespace corvantis {

QString toText(PlannedReminder::Kind kind)
{
    return kind == PlannedReminder::Kind::digest ? QStringLiteral("digest") : QStringLiteral("task");
}

std::optional<PlannedReminder::Kind> plannedReminderKindFromText(QStringView text)
{
    if (text == u"task")
        return PlannedReminder::Kind::task;
    if (text == u"digest")
        return PlannedReminder::Kind::digest;
    return std::nullopt;
}

QJsonObject PlannedReminder::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("fireAt"), fireAt.toUTC().toString(Qt::ISODate)},
        {QStringLiteral("kind"), toText(kind)},
    };
}

std::optional<PlannedReminder> PlannedReminder::fromJson(const QJsonObject& o)
{
    const QJsonValue id = o.value(QStringLiteral("id"));
    const QJsonValue title = o.value(QStringLiteral("title"));
    const QJsonValue body = o.value(QStringLiteral("body"));
    const QJsonValue fireAt = o.value(QStringLiteral("fireAt"));
    const QJsonValue kind = o.value(QStringLiteral("kind"));
    // Types are checked first because QJsonValue::toString turns a non-string into an empty
    // string, which would pass for a real id or title.
    if (!id.isString() || !title.isString() || !body.isString() || !fireAt.isString() || !kind.isString())
        return std::nullopt;
    const auto k = plannedReminderKindFromText(kind.toString());
    const QDateTime t = QDateTime::fromString(fireAt.toString(), Qt::ISODate);
    // An unknown kind or an unreadable time rejects the whole object. Since toJson drops
    // milliseconds, a time that had some does not compare equal after a round trip.
    if (!k || !t.isValid())
        return std::nullopt;
    return PlannedReminder{id.toString(), title.toString(), body.toString(), t, *k};
}

} // namespace corvantis
