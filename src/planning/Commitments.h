#pragma once

#include <QDateTime>
#include <QList>

// Calendar events as busy time, and the day's efforts laid out around it. Pure arithmetic on
// absolute instants; time zones play no part here.
namespace corvantis::Commitments {

struct Event {
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;
    bool isFree = false;
    bool declined = false;
    bool canceled = false;

    friend bool operator==(const Event&, const Event&) = default;
};

struct Interval {
    QDateTime start;
    QDateTime end;

    friend bool operator==(const Interval&, const Interval&) = default;
};

struct Flow {
    QList<QDateTime> ends; // one per effort: when it is finished
    QDateTime finish;      // when the last is finished; `from` without efforts
    int eventsCounted = 0; // intervals passed in that fall inside the span of work

    friend bool operator==(const Flow&, const Flow&) = default;
};

// Blocking events clipped to [now, dayEnd], sorted by start (stable), not merged.
QList<Interval> busy(const QList<Event>& events, const QDateTime& now, const QDateTime& dayEnd);
// Intervals reaching past `from`, clipped to start no earlier, sorted, overlapping or touching
// ones joined.
QList<Interval> merged(const QList<Interval>& intervals, const QDateTime& from);
// Seconds in [from, to] no busy interval covers; never negative.
double freeTime(const QDateTime& from, const QDateTime& to, const QList<Interval>& busy);
// Efforts (whole minutes, in order) laid out from `from`, split around the busy intervals.
Flow flow(const QList<qint64>& efforts, const QDateTime& from, const QList<Interval>& around);

} // namespace corvantis::Commitments
