#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace corvantis {

// A day of the week as written in repeat rules; the values follow the Gregorian numbering
// with Sunday as 1 (Qt's Qt::DayOfWeek starts at Monday = 1, so convert with the helpers).
enum class Weekday { sun = 1, mon, tue, wed, thu, fri, sat };

// "sun" ... "sat".
QString weekdayToken(Weekday d);
// The day a word names: a full name or a three-letter token, any case, blanks around.
std::optional<Weekday> weekdayNamed(QStringView text);
// 1 (Sunday) to 7 (Saturday); anything else gives nothing.
std::optional<Weekday> weekdayFromRaw(int raw);
// Sunday to Saturday.
const QList<Weekday>& allWeekdays();
// Monday first: the order day lists are written in.
const QList<Weekday>& weekOrder();
// The weekday of a date.
Weekday weekdayOf(QDate date);

} // namespace corvantis
