/*
 * Turns calendar events into busy intervals and lays efforts into the gaps between them. busy()
 * filters and clips the events; merged() reduces intervals to a sorted list without overlaps,
 * which freeTime() and flow() both rely on. Sums are done in milliseconds since the epoch, and
 * flow() saturates instead of overflowing.
 */
#include "planning/Commitments.h"

#include "records/DurationParser.h"

#include <algorithm>
#include <limits>

namespace corvantis::Commitments {
namespace {

qint64 ms(const QDateTime& t)
{
    return t.toMSecsSinceEpoch();
}

qint64 addSaturated(qint64 a, qint64 b)
{
    qint64 r = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

// The latest instant QDateTime can hold comfortably; an absurd effort ends there rather
// than wrapping into the past.
constexpr qint64 latestMs = 253402300799000LL; // 9999-12-31T23:59:59Z

QDateTime at(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(std::min(msSinceEpoch, latestMs));
}

} // namespace

QList<Interval> busy(const QList<Event>& events, const QDateTime& now, const QDateTime& dayEnd)
{
    QList<Interval> out;
    for (const Event& e : events) {
        if (e.isAllDay || e.isFree || e.declined || e.canceled)
            continue;
        // At 09:30 an event from 09:00 to 10:00 becomes 09:30 to 10:00. One that is already over,
        // or starts after dayEnd, ends up with its end before its start and is dropped below.
        const QDateTime start = std::max(e.start, now);
        const QDateTime end = std::min(e.end, dayEnd);
        if (end > start)
            out.append({start, end});
    }
    std::stable_sort(out.begin(), out.end(), [](const Interval& a, const Interval& b) { return a.start < b.start; });
    return out;
}

QList<Interval> merged(const QList<Interval>& intervals, const QDateTime& from)
{
    QList<Interval> survivors;
    for (const Interval& i : intervals) {
        if (i.end <= from)
            continue;
        survivors.append({std::max(i.start, from), i.end});
    }
    std::stable_sort(survivors.begin(), survivors.end(),
                     [](const Interval& a, const Interval& b) { return a.start < b.start; });
    QList<Interval> out;
    for (const Interval& i : survivors) {
        // Sorted by start, so comparing with the last interval is enough. The max matters for
        // nested ones: 9 to 12 followed by 10 to 11 must still end at 12.
        if (!out.isEmpty() && i.start <= out.last().end)
            out.last().end = std::max(out.last().end, i.end);
        else
            out.append(i);
    }
    return out;
}

double freeTime(const QDateTime& from, const QDateTime& to, const QList<Interval>& busyIntervals)
{
    if (!(to > from))
        return 0;
    double covered = 0;
    // Merging keeps shared time from being subtracted twice: 9:00 to 10:00 and 9:30 to 10:30 cover
    // 90 minutes, not 120.
    for (const Interval& i : merged(busyIntervals, from)) {
        const QDateTime end = std::min(i.end, to);
        if (end > i.start)
            covered += double(ms(end) - ms(i.start)) / 1000.0;
    }
    const double total = double(ms(to) - ms(from)) / 1000.0;
    return std::max(0.0, total - covered);
}

// The cursor and the index carry over from one effort to the next and only move forward. Efforts
// of 60 and 30 minutes from 9:00, with 9:30 to 10:00 busy: the first does 30 minutes, jumps to
// 10:00 and ends at 10:30, the second at 11:00.
Flow flow(const QList<qint64>& efforts, const QDateTime& from, const QList<Interval>& around)
{
    const QList<Interval> busyList = merged(around, from);
    Flow result;
    qint64 cursor = ms(from);
    qsizetype index = 0;
    for (qint64 minutes : efforts) {
        // Saturating: an absurd effort lands at the far end of time instead of wrapping.
        const qint64 seconds = DurationParser::toSeconds(std::max<qint64>(0, minutes));
        // Checked by division before multiplying, since the product itself could overflow.
        qint64 remaining = seconds > std::numeric_limits<qint64>::max() / 1000
            ? std::numeric_limits<qint64>::max()
            : seconds * 1000;
        // An effort of zero or less ends where the cursor stands, even inside a busy interval, and
        // does not move it.
        if (remaining == 0) {
            result.ends.append(at(cursor));
            continue;
        }
        while (true) {
            while (index < busyList.size() && ms(busyList[index].end) <= cursor)
                ++index;
            if (index >= busyList.size()) {
                cursor = addSaturated(cursor, remaining);
                break;
            }
            const qint64 start = ms(busyList[index].start);
            // The cursor is inside this interval, so work resumes at its end and no effort is used
            // up.
            if (start <= cursor) {
                cursor = ms(busyList[index].end);
                continue;
            }
            const qint64 gap = start - cursor;
            // An exact fit counts: the effort then ends just as the interval starts.
            if (gap >= remaining) {
                cursor = addSaturated(cursor, remaining);
                break;
            }
            remaining -= gap;
            cursor = ms(busyList[index].end);
        }
        result.ends.append(at(cursor));
    }
    result.finish = efforts.isEmpty() ? from : (result.ends.isEmpty() ? from : result.ends.last());
    if (result.finish > from) {
        // Counts the intervals as passed in, not the merged ones, so two overlapping meetings
        // count as two. One that starts exactly at the finish is left out.
        for (const Interval& i : around)
            if (i.end > from && i.start < result.finish)
                ++result.eventsCounted;
    }
    return result;
}

} // namespace corvantis::Commitments
