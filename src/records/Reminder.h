#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// The "remind:" token of a task line: a local stamp "yyyy-MM-dd HH:mm".
namespace corvantis::Reminder {

inline const QString key = QStringLiteral("remind");

// The stamp text of a moment (local time, seconds dropped).
QString stamp(const QDateTime& t);
// The line's reminder time; nothing without a token or when its value is no stamp.
std::optional<QDateTime> at(QStringView line);
// The line with its reminder set where it stands (or appended), or every "remind:" token
// removed when no date is given.
QString setting(const std::optional<QDateTime>& date, QStringView line);
// The clock time of `at` on the given day (local zone): a time the day skips becomes the
// next existing one, a doubled time the first; `at` itself when no such moment exists.
QDateTime moved(const QDateTime& at, QDate day);
QDateTime moved(const QDateTime& at, const QDateTime& day);

} // namespace corvantis::Reminder
