/*
 * Turns a logged day's entries and calls into one ordered list of rows, and puts calls and day
 * headings into words. merge lays the entries down first and then inserts the calls one by one,
 * giving each the number that id later uses to tell calls apart.
 */
#include "ui/log/LogRows.h"

#include "agentrecords/CallRules.h"
#include "util/DateText.h"

#include <QLocale>

namespace corvantis {

QString LogRow::id() const
{
    if (kind == Kind::call)
        return QStringLiteral("call:") + QString::number(callNumber);
    return QStringLiteral("entry:") + entry.id.toString(QUuid::WithoutBraces).toUpper();
}

QList<LogRow> LogRow::merge(const QList<DoneEntry>& entries, const QList<CallLogEntry>& calls)
{
    QList<LogRow> rows;
    rows.reserve(entries.size() + calls.size());
    for (const DoneEntry& e : entries)
        rows.append(ofEntry(e));
    // An entry without a time gets the empty string, which no call time sorts before, so the walk
    // back stops there.
    const auto key = [](const LogRow& row) {
        return row.kind == Kind::call ? row.call.time : row.entry.at.value_or(QString());
    };
    // Entries at 09:00 and 11:00 with a call at 10:00: the walk starts at 2, steps over 11:00 to 1
    // and stops at 09:00, so the call lands between them. Calls already inserted are compared too,
    // and since equal times are not stepped over, calls of the same time keep their order. Text
    // order follows the clock only for zero-padded times.
    for (int number = 0; number < calls.size(); ++number) {
        const CallLogEntry& call = calls[number];
        qsizetype at = rows.size();
        // Step back only over rows strictly later than the call.
        while (at > 0 && call.time < key(rows[at - 1]))
            --at;
        rows.insert(at, ofCall(number, call));
    }
    return rows;
}

namespace CallLogWords {

QString outcome(const CallLogEntry& call)
{
    // Empty when no wait was recorded, so the phrases below can append it unconditionally.
    const QString suffix =
        call.waitedSeconds ? QStringLiteral(" after ") + CallLine::waited(*call.waitedSeconds) : QString();
    switch (call.outcome) {
    case CallOutcome::done:
        if (call.answered == CallSurface::mac)
            return QStringLiteral("answered on the computer") + suffix;
        if (call.answered == CallSurface::phone)
            return QStringLiteral("answered on your phone") + suffix;
        return QStringLiteral("done") + suffix;
    case CallOutcome::detected:
        return QStringLiteral("sorted itself") + suffix;
    case CallOutcome::cant:
        return QStringLiteral("you said can't now") + suffix;
    case CallOutcome::timeout:
        // The wait is worded with "in" here, so this case bypasses the suffix.
        return call.waitedSeconds ? QStringLiteral("no answer in ") + CallLine::waited(*call.waitedSeconds)
                                  : QStringLiteral("no answer");
    case CallOutcome::cancelled:
        return QStringLiteral("withdrawn") + suffix;
    }
    return QString();
}

QString line(const CallLogEntry& call)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    return CallRules::agentDisplayName(call.agent) + QStringLiteral(" called you") + dot + call.title + dot
           + outcome(call);
}

} // namespace CallLogWords

namespace DayLabel {

QString text(const QString& day)
{
    const auto date = DateText::parseDay(day);
    if (!date)
        return day;
    // The C locale keeps the day and month names English whatever the system language is.
    return QLocale::c().toString(*date, QStringLiteral("ddd d MMM")).toUpper();
}

} // namespace DayLabel

} // namespace corvantis
