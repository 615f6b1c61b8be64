#pragma once

#include "agentrecords/ClockMarks.h"
#include "util/SharedFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Per agent session, a short history of activity marks taken from the agent's hooks, and
// the minutes of work it adds up to. One small JSON file per session in the support folder.
namespace corvantis::AgentClock {

using Mark = ClockMarks::Mark;
QString word(Mark mark);
std::optional<Mark> markFromWord(QStringView word);

struct Event {
    double at = 0; // seconds since 1970, with fraction
    Mark mark = Mark::turn;

    friend bool operator==(const Event&, const Event&) = default;
};

struct HookMark {
    QString session;
    Mark mark = Mark::turn;

    friend bool operator==(const HookMark&, const HookMark&) = default;
};

inline constexpr double gap = 300;
inline constexpr double holdCap = 3600;
inline constexpr double turnCredit = 1800;
inline constexpr double fallbackCap = 14400;
inline constexpr double retention = ClockMarks::retention;

std::optional<Mark> mark(const QString& hookEvent, bool backgroundTasks);
std::optional<HookMark> parse(const QByteArray& hookInput);

// "agent-clock" in the support folder.
QString directory();
// The session's clock file, or nothing when the id is not a safe file name (1 to 128 of
// a-z, A-Z, 0-9, "-" and "_").
std::optional<QString> file(const QString& session, const QString& folder);
// Nothing unless the whole file reads: one bad element voids it.
QList<Event> events(const QString& session, const QString& folder = {});
// How recording a mark ended. Only `busy` is worth another try: a refused session never has a
// clock file, whoever asks.
enum class Recorded {
    written,
    refused, // the session id is no usable file name: nothing is recorded for it, ever
    busy,    // another writer kept the clock's lock through the whole wait
    failed,  // the folder, its lock or the file could not be used
};
// Appends the mark under the folder's lock, dropping events older than 36 hours; a turn also
// sweeps the folder.
Recorded record(Mark mark, const QString& session, const QDateTime& now, const QString& folder = {},
                int waitMs = SharedFile::Lock::defaultWaitMs);
// Deletes clock files untouched for more than 36 hours.
void sweep(const QString& folder, const QDateTime& now);

double activeSeconds(QList<Event> events, const QDateTime& from, const QDateTime& to);
std::optional<qint64> minutesWorked(const QList<Event>& events, const QDateTime& declaredAt, const QDateTime& now);
qint64 fallbackMinutes(const QDateTime& declaredAt, const QDateTime& now);
// The task line with the worked minutes added to its "ran:" token.
QString folded(const QString& line, const QDateTime& declaredAt, const QList<Event>& events, const QDateTime& now);

} // namespace corvantis::AgentClock
