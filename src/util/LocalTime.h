#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Wall-clock times in the local zone, resolved the way the documents need: a time that a
// daylight-saving change skips becomes the next time that exists, and a time that occurs
// twice becomes the first of the two. Qt 6.4 offers no choice here, so this is the one place
// that decides it.
namespace corvantis::LocalTime {

QDateTime resolve(QDate date, QTime time);
// Start of the day in the local zone (the first existing moment of that day).
QDateTime startOfDay(QDate date);

// Called once at the top of a program's main. With TZ unset, glibc re-reads /etc/localtime on
// every local-time conversion Qt makes (each one calls tzset); naming the zone file once keeps
// conversions in memory, which is most of the cost of reading a large todos.md.
void settleProcessZone();

} // namespace corvantis::LocalTime
