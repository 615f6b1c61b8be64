/*
 * Filters tasks down to at most five that have been carried over often enough to question, most
 * carried first. A note containing one of a few fixed phrases lowers the bar for tasks without a
 * stated effort.
 */
#include "planning/StaleSweep.h"

#include "util/LocalTime.h"
#include "util/Text.h"

#include <algorithm>

namespace corvantis::StaleSweep {

namespace {

constexpr qint64 kKeptProtectionSecs = 14 * 24 * 60 * 60;
constexpr qint64 kMarkedCarryCount = 3;
constexpr qsizetype kMaxCandidates = 5;

// Notes agents leave on tasks that were never meant for today; such tasks surface sooner.
bool hasMarker(const QStringList& notes)
{
    static const QString markers[] = {QStringLiteral("feature epic"), QStringLiteral("side note"),
                                      QStringLiteral("added from chat"), QStringLiteral("epic:")};
    for (const QString& note : notes) {
        const QString lowered = Text::lower(note);
        for (const QString& marker : markers)
            if (lowered.contains(marker))
                return true;
    }
    return false;
}

} // namespace

QList<TodoItem> candidates(const QList<TodoItem>& todos, qint64 threshold, const QDateTime& now)
{
    const QDateTime todayStart = LocalTime::startOfDay(now.date());
    QList<TodoItem> out;
    for (const TodoItem& t : todos) {
        // A deadline, priority 1 or a repeat rule exempts a task however often it was carried.
        if (t.isCompleted || t.deadline || t.priority == 1 || t.repeatRule())
            continue;
        // A recent keep shields the task: kept 13 days ago it is skipped, 15 days ago it is
        // considered again.
        if (t.keptOn() && LocalTime::startOfDay(*t.keptOn()).secsTo(todayStart) < kKeptProtectionSecs)
            continue;
        const bool stale = t.carried() >= threshold
            || (!t.effortSpecified && t.carried() >= kMarkedCarryCount && hasMarker(t.notes));
        if (stale)
            out.append(t);
    }
    std::stable_sort(out.begin(), out.end(), [](const TodoItem& a, const TodoItem& b) { return a.carried() > b.carried(); });
    return out.mid(0, std::min(out.size(), kMaxCandidates));
}

} // namespace corvantis::StaleSweep
