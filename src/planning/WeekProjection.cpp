#include "planning/PlanningOrder.h"
#include "planning/Scheduler.h"

#include "vaultformat/DurationParser.h"
#include "vaultformat/LocalTime.h"

#include <QLocale>
#include <QSet>
#include <cmath>
#include <limits>

namespace corvantis {

QString WeekLoad::dayLabel(const QDate& date)
{
    return QLocale::c().toString(date, QStringLiteral("ddd d MMM"));
}

QString WeekLoad::Day::headline() const
{
    const QString dot = QStringLiteral(" \u00B7 ");
    const QString label = dayLabel(date);
    if (plannedMinutes < 1 && deadlines < 1)
        return label + dot + QStringLiteral("nothing planned");
    QString out = label + dot + DurationParser::format(plannedMinutes) + QStringLiteral(" of ")
        + DurationParser::format(capacityMinutes);
    if (deadlines > 0)
        out += dot + QString::number(deadlines) + QStringLiteral(" due");
    return out;
}

QString WeekLoad::Day::summary() const
{
    QStringList lines{headline()};
    lines += titles.mid(0, 8);
    if (titles.size() > 8)
        lines.append(QStringLiteral("and ") + QString::number(titles.size() - 8) + QStringLiteral(" more"));
    return lines.join(u'\n');
}

qint64 WeekLoad::percent(qint64 planned, qint64 capacity)
{
    const double divisor = capacity < 2 ? 1.0 : double(capacity);
    const double value = std::round(double(planned) / divisor * 100.0);
    if (value >= 999)
        return 999;
    if (value <= double(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

namespace Scheduler {
namespace {

struct Pending {
    TodoItem item;
    detail::PlanKey key;
    qint64 earliest = 0;
    qsizetype rank = 0;
};

// Before the first entry the new one precedes in planning order, or ties with at a
// larger rank.
void insert(QList<Pending>& queue, Pending entry)
{
    qsizetype at = queue.size();
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const Pending& f = queue[i];
        const bool before = detail::keyLess(entry.key, f.key);
        const bool tie = !before && !detail::keyLess(f.key, entry.key);
        if (before || (tie && entry.rank < f.rank)) {
            at = i;
            break;
        }
    }
    queue.insert(at, std::move(entry));
}

} // namespace
} // namespace Scheduler

WeekLoad Scheduler::projectWeek(const QList<TodoItem>& todos, const std::optional<QList<TodoItem>>& packedToday,
                                const QList<TodoItem>& armed, const MemoryContext& context,
                                const QDateTime& today, qint64 minutesDoneToday)
{
    const QDate day0 = today.toLocalTime().date();
    const qint64 capacity = context.dailyCapacityMinutes;
    qint64 planned[7] = {};
    int deadlines[7] = {};
    QStringList titles[7];

    const auto offset = [&](const QDate& d) { return day0.daysTo(d); };
    const auto countDeadline = [&](const TodoItem& t) {
        if (!t.deadline)
            return;
        const qint64 o = std::max<qint64>(0, offset(*t.deadline));
        if (o <= 6)
            ++deadlines[o];
    };
    // The next occurrence of a repeating task after `day`, with its deadline moved on; nothing
    // when the rule cannot form a later day, which ends the series instead of placing the same
    // day forever.
    const auto nextOccurrence = [&](const TodoItem& t, const QDate& day) -> std::optional<TodoItem> {
        const QDate next = t.repeatRule->nextDate(LocalTime::startOfDay(day)).toLocalTime().date();
        if (!next.isValid() || next <= day)
            return std::nullopt;
        TodoItem copy = t;
        copy.deferUntil = next;
        if (copy.deadline) {
            const QDate moved = t.repeatRule->nextDate(LocalTime::startOfDay(*copy.deadline)).toLocalTime().date();
            if (moved.isValid())
                copy.deadline = moved;
        }
        return copy;
    };

    const QList<TodoItem> plan = packedToday ? *packedToday : schedule(todos, context, today).today;
    planned[0] = minutesDoneToday;
    QSet<QUuid> planIds;
    for (const TodoItem& t : plan) {
        planned[0] = DurationParser::add(planned[0], effectiveMinutes(t, context));
        titles[0].append(t.title);
        countDeadline(t);
        planIds.insert(t.id);
    }

    QList<TodoItem> remaining;
    for (const TodoItem& t : todos)
        if (!planIds.contains(t.id))
            remaining.append(t);
    for (const TodoItem& t : armed)
        if (t.isCompleted && t.repeatRule && t.deferUntil)
            remaining.append(t);

    QList<Pending> queue;
    const QList<qsizetype> order = detail::sortedOrder(remaining, context);
    queue.reserve(order.size());
    for (qsizetype rank = 0; rank < order.size(); ++rank) {
        const TodoItem& t = remaining[order[rank]];
        queue.append({t, detail::planKey(t, context), t.deferUntil ? offset(*t.deferUntil) : 0, rank});
    }
    for (qsizetype k = 0; k < plan.size(); ++k) {
        if (!plan[k].repeatRule)
            continue;
        if (auto next = nextOccurrence(plan[k], day0)) {
            const qint64 earliest = offset(*next->deferUntil);
            insert(queue, {*next, detail::planKey(*next, context), earliest, remaining.size() + k});
        }
    }

    while (!queue.isEmpty()) {
        Pending p = queue.takeFirst();
        countDeadline(p.item);
        const qint64 g = std::max<qint64>(1, p.earliest);
        if (g > 6)
            continue;
        const qint64 e = effectiveMinutes(p.item, context);
        const auto hasRoom = [&](qint64 d) { return DurationParser::add(planned[d], e) <= capacity; };
        const auto firstFit = [&](qint64 from, qint64 to) -> std::optional<qint64> {
            for (qint64 d = from; d <= to; ++d)
                if (hasRoom(d))
                    return d;
            return std::nullopt;
        };
        std::optional<qint64> day;
        if (p.item.deadline) {
            const qint64 due = offset(*p.item.deadline);
            if (due <= 5 && due < g)
                day = g;
            else if (due <= 5)
                day = firstFit(g, due).value_or(due);
            else {
                day = firstFit(g, 6);
                if (!day && due == 6)
                    day = 6;
            }
        } else {
            day = firstFit(g, 6);
        }
        if (!day)
            continue;
        planned[*day] = DurationParser::add(planned[*day], e);
        titles[*day].append(p.item.title);
        if (p.item.repeatRule) {
            const QDate placedOn = day0.addDays(*day);
            if (auto next = nextOccurrence(p.item, placedOn)) {
                const qint64 earliest = offset(*next->deferUntil);
                insert(queue, {*next, detail::planKey(*next, context), earliest, p.rank});
            }
        }
    }

    static const char* const names[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    WeekLoad load;
    for (int i = 0; i < 7; ++i) {
        WeekLoad::Day d;
        d.date = day0.addDays(i);
        d.name = QString::fromLatin1(names[d.date.dayOfWeek() % 7]);
        d.isToday = i == 0;
        d.plannedMinutes = planned[i];
        d.capacityMinutes = capacity;
        d.deadlines = deadlines[i];
        d.titles = titles[i];
        load.days.append(std::move(d));
    }
    return load;
}

} // namespace corvantis
