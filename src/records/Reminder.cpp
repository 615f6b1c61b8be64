/*
 * Reads, writes and moves the reminder time of a task line. Token handling is left to RepeatLine
 * and the stamp format to TaskTimer, so at reads the format that setting writes.
 */
#include "records/Reminder.h"

#include "util/LocalTime.h"
#include "records/RepeatLine.h"
#include "records/TaskTimer.h"

namespace corvantis::Reminder {

QString stamp(const QDateTime& t)
{
    return TaskTimer::stamp(t);
}

std::optional<QDateTime> at(QStringView line)
{
    const auto v = RepeatLine::value(key, line);
    if (!v)
        return std::nullopt;
    return TaskTimer::parseStamp(*v);
}

QString setting(const std::optional<QDateTime>& date, QStringView line)
{
    if (!date)
        return RepeatLine::dropping(key, line);
    return RepeatLine::setInPlace(line, key, stamp(*date));
}

QDateTime moved(const QDateTime& at, QDate day)
{
    if (!at.isValid() || !day.isValid())
        return at;
    const QTime clock = at.toLocalTime().time();
    // Hour and minute alone are carried over: 09:30:45 moves to 09:30:00 on the new day.
    const QDateTime r = LocalTime::resolve(day, QTime(clock.hour(), clock.minute()));
    return r.isValid() ? r : at;
}

QDateTime moved(const QDateTime& at, const QDateTime& day)
{
    if (!day.isValid())
        return at;
    return moved(at, day.toLocalTime().date());
}

} // namespace corvantis::Reminder
