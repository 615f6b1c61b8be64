#include "planning/PlanningOrder.h"
#include "planning/Scheduler.h"

#include "records/DurationParser.h"
#include "util/LocalTime.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>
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

// One pending occurrence: the task it comes from and, for later occurrences of a repeating
// task, the moved deadline.
struct Pending {
    const TodoItem* task = nullptr;
    std::optional<QDate> deadline;
    detail::PlanKey key;
    qint64 earliest = 0;
    qsizetype rank = 0;
    qsizetype seq = 0; // insertion order: among equal entries the earlier one goes first
};

// Ordered by planning order, then rank, then insertion order: an entry goes before the first
// one it precedes in planning order or ties with at a larger rank, and after every equal one.
bool pendingLess(const Pending& a, const Pending& b)
{
    if (detail::keyLess(a.key, b.key))
        return true;
    if (detail::keyLess(b.key, a.key))
        return false;
    if (a.rank != b.rank)
        return a.rank < b.rank;
    return a.seq < b.seq;
}

// The sorted tasks in a vector read from the front, later occurrences in a small heap: the
// smaller front of the two is next. Ten thousand tasks are never shifted for one occurrence.
struct PendingQueue {
    std::vector<Pending> sorted;
    size_t head = 0;
    std::vector<Pending> heap;
    qsizetype nextSeq = 0;

    static bool heapAfter(const Pending& a, const Pending& b) { return pendingLess(b, a); }

    void insert(Pending entry)
    {
        entry.seq = nextSeq++;
        heap.push_back(std::move(entry));
        std::push_heap(heap.begin(), heap.end(), heapAfter);
    }

    bool empty() const { return head >= sorted.size() && heap.empty(); }

    Pending pop()
    {
        const bool fromHeap = head >= sorted.size() || (!heap.empty() && pendingLess(heap.front(), sorted[head]));
        if (!fromHeap)
            return std::move(sorted[head++]);
        std::pop_heap(heap.begin(), heap.end(), heapAfter);
        Pending p = std::move(heap.back());
        heap.pop_back();
        return p;
    }
};

// What a rule's next day after a day depends on: its kind, its step and its set of days
// (not their order), so the memo needs no text built per occurrence.
struct NextDayKey {
    int kind;
    int step;
    int dayMask;
    qint64 day;
    bool operator==(const NextDayKey&) const = default;
};

size_t qHash(const NextDayKey& k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.kind, k.step, k.dayMask, k.day);
}

NextDayKey nextDayKey(const RepeatRule& rule, const QDate& day)
{
    int mask = 0;
    for (Weekday d : rule.dayList)
        mask |= 1 << (int(d) & 31);
    return {int(rule.kind), rule.step, mask, day.toJulianDay()};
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
    const auto countDeadline = [&](const std::optional<QDate>& deadline) {
        if (!deadline)
            return;
        const qint64 o = std::max<qint64>(0, offset(*deadline));
        if (o <= 6)
            ++deadlines[o];
    };
    const auto keyOf = [&](const TodoItem& t, const std::optional<QDate>& deadline) {
        detail::PlanKey k = detail::planKey(t, context);
        k.deadline = deadline ? deadline->toJulianDay() : std::numeric_limits<qint64>::max();
        return k;
    };
    // The occurrence after `day` of a repeating task, its deadline moved on with it; nothing
    // when the rule cannot form a later day, which ends the series instead of placing the
    // same day forever.
    // The rule's next day after a day. Thousands of occurrences share a handful of rules and
    // days, and each step in local time costs zone look-ups, so each answer is worked out once.
    QHash<NextDayKey, QDate> nextDays;
    const auto nextDay = [&](const RepeatRule& rule, const QDate& day) {
        const NextDayKey memo = nextDayKey(rule, day);
        const auto it = nextDays.constFind(memo);
        if (it != nextDays.cend())
            return it.value();
        const QDate next = rule.nextDate(LocalTime::startOfDay(day)).toLocalTime().date();
        nextDays.insert(memo, next);
        return next;
    };
    const auto nextOccurrence = [&](const Pending& from, const QDate& day, qsizetype rank) -> std::optional<Pending> {
        const RepeatRule& rule = *from.task->repeatRule();
        const QDate next = nextDay(rule, day);
        if (!next.isValid() || next <= day)
            return std::nullopt;
        Pending p{from.task, from.deadline, {}, offset(next), rank, 0};
        if (p.deadline) {
            const QDate moved = nextDay(rule, *p.deadline);
            if (moved.isValid())
                p.deadline = moved;
        }
        p.key = keyOf(*p.task, p.deadline);
        return p;
    };

    detail::EffortScale scale(context);
    const QList<TodoItem> plan = packedToday ? *packedToday : schedule(todos, context, today).today.toList();
    planned[0] = minutesDoneToday;
    QSet<QUuid> planIds;
    for (const TodoItem& t : plan) {
        planned[0] = DurationParser::add(planned[0], scale.minutes(t));
        titles[0].append(t.title);
        countDeadline(t.deadline);
        planIds.insert(t.id);
    }

    std::vector<const TodoItem*> remaining;
    remaining.reserve(size_t(todos.size() + armed.size()));
    for (const TodoItem& t : todos)
        if (!planIds.contains(t.id))
            remaining.push_back(&t);
    for (const TodoItem& t : armed)
        if (t.isCompleted && t.repeatRule() && t.deferUntil)
            remaining.push_back(&t);

    PendingQueue queue;
    {
        // Small keys and indices are sorted, and each entry built once in its place: sorting
        // the entries themselves moved ten thousand of them through a buffer as large.
        std::vector<detail::PlanKey> keys;
        keys.reserve(remaining.size());
        for (const TodoItem* t : remaining)
            keys.push_back(keyOf(*t, t->deadline));
        std::vector<quint32> order(remaining.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = quint32(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](quint32 a, quint32 b) { return detail::keyLess(keys[a], keys[b]); });
        std::vector<Pending>& sorted = queue.sorted;
        sorted.reserve(remaining.size());
        for (size_t rank = 0; rank < order.size(); ++rank) {
            const TodoItem* t = remaining[order[rank]];
            sorted.push_back({t, t->deadline, keys[order[rank]], t->deferUntil ? offset(*t->deferUntil) : 0,
                              qsizetype(rank), qsizetype(rank)});
        }
        queue.nextSeq = qsizetype(sorted.size());
    }
    for (qsizetype k = 0; k < plan.size(); ++k) {
        if (!plan[k].repeatRule())
            continue;
        const Pending today0{&plan[k], plan[k].deadline, {}, 0, 0, 0};
        if (auto next = nextOccurrence(today0, day0, qsizetype(remaining.size()) + k))
            queue.insert(std::move(*next));
    }

    while (!queue.empty()) {
        const Pending p = queue.pop();
        countDeadline(p.deadline);
        const qint64 g = std::max<qint64>(1, p.earliest);
        if (g > 6)
            continue;
        const qint64 e = scale.minutes(*p.task);
        const auto hasRoom = [&](qint64 d) { return DurationParser::add(planned[d], e) <= capacity; };
        const auto firstFit = [&](qint64 from, qint64 to) -> std::optional<qint64> {
            for (qint64 d = from; d <= to; ++d)
                if (hasRoom(d))
                    return d;
            return std::nullopt;
        };
        std::optional<qint64> day;
        if (p.deadline) {
            const qint64 due = offset(*p.deadline);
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
        titles[*day].append(p.task->title);
        if (p.task->repeatRule())
            if (auto next = nextOccurrence(p, day0.addDays(*day), p.rank))
                queue.insert(std::move(*next));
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
