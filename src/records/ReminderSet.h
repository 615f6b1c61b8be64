#pragma once

#include "records/PlannedReminder.h"
#include "records/WorkHours.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The reminders due over the next hours: one per task whose "remind:" time falls in the
// window, and at most one digest a day of the open tasks due by that day.
namespace corvantis::ReminderSet {

inline constexpr qint64 horizon = 172800; // seconds: 48 hours
inline const QString digestKey = QStringLiteral("reminder_digest");

struct DigestText {
    QString title;
    QString body;
    bool operator==(const DigestText&) const = default;
};

// What `upcoming` reads of one line of todos.md before the time matters: the same for the same
// text, so a reader that keeps its lines between changes reads each line once.
struct LineFacts {
    QString raw;
    enum class Kind : quint8 { none, open, waitingToRepeat } kind = Kind::none;
    // The readable deadline of an open task, as a place in the trimmed line (none: -1).
    qsizetype deadlineFrom = -1;
    qsizetype deadlineSize = 0;
    bool mayRemind = false; // the line may hold a reminder time
    bool operator==(const LineFacts&) const = default;
};
LineFacts factsOf(const QString& raw);

// Every reminder later than `now` and not later than `now` + `horizonSeconds`, sorted by
// fire time, then id.
QList<PlannedReminder> upcoming(const QStringList& todoLines, const QStringList& memoryLines,
                                const WorkHours::Reading& hours, const QDateTime& now, qint64 horizonSeconds);
// The same from the facts of the lines, in their order.
QList<PlannedReminder> upcoming(const QList<LineFacts>& todoLines, const QStringList& memoryLines,
                                const WorkHours::Reading& hours, const QDateTime& now, qint64 horizonSeconds);
// Whether a line of todos.md can bring a reminder, or a task to a digest: `upcoming` of the
// lines this keeps, in their order, is `upcoming` of them all. A reader that keeps a large list
// between changes reads it once and hands over the few lines that can ring.
bool mayRing(QStringView line);
// 64-bit FNV-1a of "<title trimmed, lower-cased>|<stamp>" as 16 hex digits.
QString id(QStringView title, QStringView stamp);
// Off only when memory.md's first "reminder_digest:" line says "off".
bool digestOn(const QStringList& memoryLines);
DigestText digestText(const QStringList& titles);

} // namespace corvantis::ReminderSet
