#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The timer tokens of a task line: "timer:" (the start stamp while it runs), "spent:" (minutes
// measured with the user's timer) and "ran:" (minutes an agent declared). One timer runs at a
// time in a document.
namespace corvantis::TaskTimer {

inline const QString timerKey = QStringLiteral("timer");
inline const QString spentKey = QStringLiteral("spent");
inline const QString ranKey = QStringLiteral("ran");

// "yyyy-MM-dd HH:mm" in the local zone; the shared stamp of timer and reminder tokens.
QString stamp(const QDateTime& t);
std::optional<QDateTime> parseStamp(QStringView text);

std::optional<QDateTime> runningSince(QStringView line);
std::optional<qint64> spentMinutes(QStringView line);
std::optional<qint64> ranMinutes(QStringView line);
// Whole minutes from `from` to `to`; 0 when `to` is not later.
qint64 minutes(const QDateTime& from, const QDateTime& to);
// Spent minutes plus a running timer's minutes (saturating); nothing when neither exists.
std::optional<qint64> measured(QStringView line, const QDateTime& now);

// The line with its timer running (a running timer keeps its start).
QString start(QStringView line, const QDateTime& at);
// The line with its timer stopped and the run's minutes added to "spent".
QString pause(QStringView line, const QDateTime& at);
// Starts the timer of lines[index], pausing every other running timer first. Changes the
// lines in place and gives the indices it changed, ascending.
QList<qsizetype> start(QStringList& lines, qsizetype index, const QDateTime& now);
// Indices of open tasks whose timer runs.
QList<qsizetype> running(const QStringList& lines);

} // namespace corvantis::TaskTimer
