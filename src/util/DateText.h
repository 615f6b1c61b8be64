#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>

// The date and time texts stored in documents: Gregorian, C locale, local zone. Readers are
// strict about shape (exact digit counts), so a half-typed stamp reads as unreadable rather
// than as some other day.
namespace corvantis::DateText {

QString day(QDate d);                 // yyyy-MM-dd
QString stamp(const QDateTime& t);    // yyyy-MM-dd HH:mm
QString isoMinute(const QDateTime& t); // yyyy-MM-dd'T'HH:mm
QString clock(QTime t);               // HH:mm

std::optional<QDate> parseDay(QStringView s);
std::optional<QTime> parseClock(QStringView s);
// Local wall times; a skipped time resolves forward, a doubled one to its first occurrence.
std::optional<QDateTime> parseStamp(QStringView s);
std::optional<QDateTime> parseIsoMinute(QStringView s);

} // namespace corvantis::DateText
