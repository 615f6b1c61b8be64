#pragma once

#include "vault/DoneLog.h"

#include <QList>
#include <QString>

namespace corvantis {

// One row of a logged day: a completed entry, or an agent call with its place in the day's
// list of calls.
struct LogRow {
    enum class Kind { entry, call };
    Kind kind = Kind::entry;
    DoneEntry entry;
    int callNumber = 0;
    CallLogEntry call;

    static LogRow ofEntry(const DoneEntry& e) { return {Kind::entry, e, 0, {}}; }
    static LogRow ofCall(int number, const CallLogEntry& c) { return {Kind::call, {}, number, c}; }

    // "entry:" and the entry's id in upper-case hyphenated form, or "call:" and the call's
    // number: calls of the same time and title still differ.
    QString id() const;

    // The day's rows in display order: entries as the file has them, and each call, walking
    // back from the end, placed after the first row whose time is not later than the call's.
    // Times compare as text, so a call never moves in front of an entry without a time.
    static QList<LogRow> merge(const QList<DoneEntry>& entries, const QList<CallLogEntry>& calls);

    friend bool operator==(const LogRow&, const LogRow&) = default;
};

// How a logged call ended, in a few words: "answered on your phone after 1m 30s", "no answer
// in 5m", "withdrawn".
namespace CallLogWords {
QString outcome(const CallLogEntry& call);
// "Claude called you · Approve the sign-in · answered on the computer after 45s"
QString line(const CallLogEntry& call);
} // namespace CallLogWords

// A day's heading as the panel shows it: "FRI 7 MAR"; a heading that is not a date is shown
// as written.
namespace DayLabel {
QString text(const QString& day);
} // namespace DayLabel

} // namespace corvantis
