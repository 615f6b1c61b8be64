#include "planning/Scheduler.h"

#include "planning/PlanningOrder.h"
#include "records/Calibration.h"
#include "records/CalibrationSummary.h"
#include "records/DurationParser.h"
#include "util/LocalTime.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <limits>
#include <numeric>
#include <vector>

namespace corvantis::Scheduler {

namespace detail {

PlanKey planKey(const TodoItem& task, const MemoryContext& context)
{
    return planKey(task, effectivePriority(task, context));
}

PlanKey planKey(const TodoItem& task, qint64 priority)
{
    return PlanKey{task.deadline ? task.deadline->toJulianDay() : std::numeric_limits<qint64>::max(), priority,
                   task.file() ? &*task.file() : nullptr, task.lineIndex};
}

namespace {

// Text order by Unicode scalar values, canonically equivalent texts equal; no file is the
// empty text.
int compareFiles(const QString* fa, const QString* fb)
{
    if (fa == fb)
        return 0;
    static const QString none;
    const QString& a = fa ? *fa : none;
    const QString& b = fb ? *fb : none;
    if (a == b)
        return 0;
    const QList<uint> ua = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> ub = b.normalized(QString::NormalizationForm_C).toUcs4();
    if (ua == ub)
        return 0;
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end()) ? -1 : 1;
}

} // namespace

double EffortScale::multiplier(const std::optional<QString>& project)
{
    const auto compute = [&] {
        return Calibration::multiplier(project, m_context.calibration, m_context.learned).value;
    };
    if (!project) {
        if (!m_noProject)
            m_noProject = compute();
        return *m_noProject;
    }
    // A read shares one text per project name: the same text is found by its address first.
    // Each remembered text holds its data, so an address seen here still holds that name.
    for (int i = 0; i < m_recentCount; ++i)
        if (m_recent[i].text.constData() == project->constData() && m_recent[i].text.size() == project->size())
            return m_recent[i].value;
    auto it = m_byProject.constFind(*project);
    if (it == m_byProject.cend())
        it = m_byProject.insert(*project, compute());
    if (m_recentCount < int(std::size(m_recent)))
        m_recent[m_recentCount++] = {*project, it.value()};
    return it.value();
}

qint64 EffortScale::minutes(const TodoItem& task)
{
    return Calibration::effectiveMinutes(task.effortMinutes, multiplier(task.project));
}

bool keyLess(const PlanKey& a, const PlanKey& b)
{
    if (a.deadline != b.deadline)
        return a.deadline < b.deadline;
    if (a.priority != b.priority)
        return a.priority < b.priority;
    if (const int c = compareFiles(a.file, b.file))
        return c < 0;
    return a.lineIndex < b.lineIndex;
}

QList<qsizetype> sortedOrder(const QList<TodoItem>& tasks, const MemoryContext& context)
{
    // The keys are sorted with their tasks' places beside them, not looked up through the
    // places: ten thousand keys compared from one array instead of from all over it.
    struct Entry {
        PlanKey key;
        qsizetype index;
    };
    const auto entryLess = [](const Entry& a, const Entry& b) { return keyLess(a.key, b.key); };
    const size_t n = size_t(tasks.size());
    std::vector<Entry> entries;
    entries.reserve(n);
    // A read shares one text per project name, so a project's priority is looked up once per
    // text (by its address: the tasks and their texts stay as they are while this runs).
    struct Known {
        const QChar* text;
        qsizetype size;
        qint64 priority;
    };
    std::vector<Known> known;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const TodoItem& task = tasks[i];
        qint64 priority = 0;
        if (task.priority || !task.project) {
            priority = effectivePriority(task, context);
        } else {
            const QString& project = *task.project;
            const auto it = std::find_if(known.cbegin(), known.cend(), [&](const Known& k) {
                return k.text == project.constData() && k.size == project.size();
            });
            if (it != known.cend()) {
                priority = it->priority;
            } else {
                priority = context.priority(task.project);
                if (known.size() < 16)
                    known.push_back({project.constData(), project.size(), priority});
            }
        }
        const PlanKey key = planKey(task, priority);
        entries.push_back({key, i});
    }

    // Most tasks share their deadline and priority with many others (none, and their project's),
    // so the tasks are first dealt into one group per pair, each group keeping their order, and
    // the few groups are sorted instead of the tasks. Within a group, whose tasks are most
    // often in file order already, only a group that is not is sorted: the order is the one a
    // stable sort of all the keys gives.
    struct Group {
        qint64 deadline;
        qint64 priority;
        size_t count = 0;
        size_t start = 0;
    };
    std::vector<Group> groups;
    QHash<std::pair<qint64, qint64>, quint32> groupOf;
    std::vector<quint32> groupOfEntry(n);
    // Past this many groups dealing them out saves little over sorting the keys themselves.
    const size_t maxGroups = n / 8 + 1;
    quint32 last = 0;
    // Neighbouring tasks mostly take turns among a few groups (a list's projects alternate): the
    // last few groups dealt to are looked at before the table of all of them.
    constexpr size_t recentCount = 8;
    quint32 recent[recentCount] = {};
    size_t recentFilled = 0, recentNext = 0;
    for (size_t i = 0; i < n && groups.size() <= maxGroups; ++i) {
        const PlanKey& key = entries[i].key;
        if (groups.empty() || groups[last].deadline != key.deadline || groups[last].priority != key.priority) {
            const auto found = std::find_if(recent, recent + recentFilled, [&](quint32 g) {
                return groups[g].deadline == key.deadline && groups[g].priority == key.priority;
            });
            if (found != recent + recentFilled) {
                last = *found;
            } else {
                const std::pair<qint64, qint64> pair{key.deadline, key.priority};
                auto it = groupOf.constFind(pair);
                if (it == groupOf.cend()) {
                    it = groupOf.insert(pair, quint32(groups.size()));
                    groups.push_back({key.deadline, key.priority});
                }
                last = *it;
                recent[recentNext] = last;
                recentNext = (recentNext + 1) % recentCount;
                recentFilled = std::min(recentFilled + 1, recentCount);
            }
        }
        ++groups[last].count;
        groupOfEntry[i] = last;
    }
    // The order is written straight into the list returned: a second array of ten thousand keys
    // was half of what planning held at its peak.
    QList<qsizetype> order(static_cast<qsizetype>(n));
    qsizetype* const out = order.data();
    if (groups.size() > maxGroups) {
        std::stable_sort(entries.begin(), entries.end(), entryLess);
        for (size_t i = 0; i < n; ++i)
            out[i] = entries[i].index;
    } else {
        std::vector<quint32> byKey(groups.size());
        std::iota(byKey.begin(), byKey.end(), 0u);
        std::sort(byKey.begin(), byKey.end(), [&](quint32 a, quint32 b) {
            const Group& ga = groups[a];
            const Group& gb = groups[b];
            return ga.deadline != gb.deadline ? ga.deadline < gb.deadline : ga.priority < gb.priority;
        });
        size_t start = 0;
        for (const quint32 g : byKey) {
            groups[g].start = start;
            start += groups[g].count;
        }
        std::vector<size_t> next(groups.size());
        for (size_t g = 0; g < groups.size(); ++g)
            next[g] = groups[g].start;
        // The entries stand in the tasks' order, so a task's index is its entry's.
        for (size_t i = 0; i < n; ++i)
            out[next[groupOfEntry[i]]++] = entries[i].index;
        // Within a group the deadlines and priorities are the same: the files and lines decide.
        const auto inGroupLess = [&entries](qsizetype a, qsizetype b) {
            const PlanKey& ka = entries[size_t(a)].key;
            const PlanKey& kb = entries[size_t(b)].key;
            if (const int c = compareFiles(ka.file, kb.file))
                return c < 0;
            return ka.lineIndex < kb.lineIndex;
        };
        for (const Group& g : groups) {
            qsizetype* const begin = out + g.start;
            qsizetype* const end = begin + g.count;
            if (!std::is_sorted(begin, end, inGroupLess))
                std::stable_sort(begin, end, inGroupLess);
        }
    }
    return order;
}

std::optional<QList<qsizetype>> carriedOrder(const QList<qsizetype>& previous, const CarriedTasks& carried,
                                             const QList<TodoItem>& tasks, const MemoryContext& context)
{
    const qsizetype n = tasks.size();
    const qsizetype arriving = n - carried.head - carried.tail;
    if (previous.size() != carried.before || carried.head < 0 || carried.tail < 0
        || carried.head + carried.tail > carried.before || arriving < 0)
        return std::nullopt;
    // The kept tasks in their order, at their places in the new list.
    const qsizetype tailFrom = carried.before - carried.tail;
    const qsizetype shift = n - carried.before;
    std::vector<qsizetype> kept;
    kept.reserve(size_t(carried.head + carried.tail));
    for (const qsizetype was : previous) {
        if (was < 0 || was >= carried.before)
            return std::nullopt;
        if (was < carried.head)
            kept.push_back(was);
        else if (was >= tailFrom)
            kept.push_back(was + shift);
    }
    if (qsizetype(kept.size()) != carried.head + carried.tail)
        return std::nullopt;
    // The new tasks in their order, each with the place among the kept ones it goes before:
    // a few keys looked up by halves instead of ten thousand made.
    struct Arrival {
        PlanKey key;
        qsizetype index;
        size_t before = 0;
    };
    std::vector<Arrival> arrivals;
    arrivals.reserve(size_t(arriving));
    for (qsizetype i = carried.head; i < carried.head + arriving; ++i)
        arrivals.push_back({planKey(tasks[i], context), i});
    // Equal keys keep the tasks' order in the list, as the stable sort does.
    const auto less = [](const PlanKey& a, qsizetype ia, const PlanKey& b, qsizetype ib) {
        return keyLess(a, b) || (!keyLess(b, a) && ia < ib);
    };
    std::sort(arrivals.begin(), arrivals.end(),
              [&](const Arrival& a, const Arrival& b) { return less(a.key, a.index, b.key, b.index); });
    for (Arrival& a : arrivals) {
        const auto at = std::partition_point(kept.cbegin(), kept.cend(), [&](qsizetype k) {
            return less(planKey(tasks[k], context), k, a.key, a.index);
        });
        a.before = size_t(at - kept.cbegin());
    }
    QList<qsizetype> order(n);
    qsizetype* out = order.data();
    size_t next = 0;
    for (size_t k = 0; k <= kept.size(); ++k) {
        for (; next < arrivals.size() && arrivals[next].before == k; ++next)
            *out++ = arrivals[next].index;
        if (k < kept.size())
            *out++ = kept[k];
    }
    return order;
}

} // namespace detail

namespace {

const QString dash = QStringLiteral(" \u2014 ");
const QString dot = QStringLiteral(" \u00B7 ");

// Rationale dates follow the user's own locale ("Mar 5" in English).
QString monthDay(const QDate& d)
{
    return QLocale().toString(d, QStringLiteral("MMM d"));
}

QDate localDay(const QDateTime& t)
{
    return t.toLocalTime().date();
}

} // namespace

qint64 effectivePriority(const TodoItem& task, const MemoryContext& context)
{
    if (task.priority)
        return *task.priority;
    return context.priority(task.project);
}

bool lessThan(const TodoItem& a, const TodoItem& b, const MemoryContext& context)
{
    return detail::keyLess(detail::planKey(a, context), detail::planKey(b, context));
}

qint64 effectiveMinutes(const TodoItem& task, const MemoryContext& context)
{
    const auto m = Calibration::multiplier(task.project, context.calibration, context.learned);
    return Calibration::effectiveMinutes(task.effortMinutes, m.value);
}

QString rationaleSuffix(const TodoItem& task, qint64 effort, const MemoryContext& context)
{
    QStringList parts;
    if (task.deadline)
        parts.append(QStringLiteral("deadline ") + monthDay(*task.deadline));
    if (task.priority) {
        parts.append(QStringLiteral("P") + QString::number(*task.priority));
    } else if (task.project) {
        const qint64 p = context.priority(task.project);
        if (p != ProjectInfo::noPriority)
            parts.append(QStringLiteral("P") + QString::number(p) + u' ' + *task.project);
    }
    if (effort != task.effortMinutes) {
        const auto m = Calibration::multiplier(task.project, context.calibration, context.learned);
        parts.append(DurationParser::format(effort) + QStringLiteral(" effective (")
                     + DurationParser::format(task.effortMinutes) + QStringLiteral(" \u00D7 ")
                     + Calibration::multiplierDigits(m.value) + u')');
    }
    if (parts.isEmpty())
        return {};
    return dot + parts.join(dot);
}

DayQueue schedule(const QList<TodoItem>& todos, const MemoryContext& context, const QDateTime& today, Today status)
{
    return schedule(todos, detail::sortedOrder(todos, context), context, today, status);
}

DayQueue schedule(const QList<TodoItem>& todos, const QList<qsizetype>& order, const MemoryContext& context,
                  const QDateTime& today, Today status)
{
    const bool closed = status == Today::closed;
    const qint64 capacity = context.dailyCapacityMinutes;
    const QDate tomorrow = localDay(today).addDays(1);
    qint64 todayTotal = 0;
    qint64 tomorrowTotal = 0;
    const auto fits = [&](qint64 total, qint64 e) { return DurationParser::add(total, e) <= capacity; };

    // Where each task goes is settled first and the sections filled after, each allocated at
    // its final size. A section refers to the tasks instead of copying them: copies of ten
    // thousand tasks would be most of the cost of a plan, and as large again as the tasks.
    // Only today's and tomorrow's few tasks are remembered with their own rationale between
    // the two passes; of the rest, most of the list, a few bytes each say it is the backlog's,
    // and what the backlog shows of it, so the second pass reads no task again.
    enum class Day : quint8 { today, tomorrow, backlog };
    struct Mark {
        Day day = Day::backlog;
        bool deferred = false;
        std::optional<BlockClass> block;
    };
    struct Placement {
        qsizetype index;
        Day day;
        BlockClass block; // today's tasks only
        QString rationale;
    };
    std::vector<Mark> marks(static_cast<size_t>(order.size()));
    QList<Placement> placements; // today's and tomorrow's
    qsizetype counts[3] = {};
    qsizetype blockCounts[3] = {};
    detail::EffortScale scale(context);
    QHash<qint64, QString> deferredTo;
    for (qsizetype rank = 0; rank < order.size(); ++rank) {
        const qsizetype index = order[rank];
        const TodoItem& task = todos[index];
        const qint64 e = scale.minutes(task);
        const bool deferred = task.deferUntil && *task.deferUntil >= tomorrow;
        Placement p{index, Day::backlog, BlockClass::light, {}};
        if (deferred && *task.deferUntil == tomorrow && fits(tomorrowTotal, e)) {
            tomorrowTotal = DurationParser::add(tomorrowTotal, e);
            p.day = Day::tomorrow;
            p.rationale = QStringLiteral("tomorrow") + dash + QStringLiteral("deferred") + rationaleSuffix(task, e, context);
        } else if (deferred) {
            // Deferred tasks gather on a few days: one shared text per day.
            QString& text = deferredTo[task.deferUntil->toJulianDay()];
            if (text.isNull())
                text = QStringLiteral("backlog") + dash + QStringLiteral("deferred to ") + monthDay(*task.deferUntil);
        } else if (!closed && fits(todayTotal, e)) {
            todayTotal = DurationParser::add(todayTotal, e);
            p.day = Day::today;
            p.block = task.block ? *task.block : (e >= 60 ? BlockClass::deep : BlockClass::light);
            p.rationale = QStringLiteral("today") + dash + QStringLiteral("fits ") + DurationParser::format(todayTotal)
                + u'/' + DurationParser::format(capacity) + rationaleSuffix(task, e, context) + dot
                + rawValue(p.block) + QStringLiteral(" block");
            ++blockCounts[int(p.block)];
        } else if (fits(tomorrowTotal, e)) {
            tomorrowTotal = DurationParser::add(tomorrowTotal, e);
            p.day = Day::tomorrow;
            p.rationale = QStringLiteral("tomorrow") + dash
                + (closed ? QStringLiteral("today is closed")
                          : QStringLiteral("over today's capacity (") + DurationParser::format(capacity) + u')')
                + rationaleSuffix(task, e, context);
        }
        ++counts[int(p.day)];
        marks[size_t(rank)] = {p.day, deferred, task.block};
        if (p.day != Day::backlog)
            placements.append(std::move(p));
    }

    // Most of a long list ends up beyond both days: one shared text instead of one per task.
    static const QString beyond = QStringLiteral("backlog") + dash + QStringLiteral("beyond today and tomorrow's capacity");
    // Today's tasks are grouped by block, in block order, each group in planning order.
    std::vector<const Placement*> todayOrder(static_cast<size_t>(counts[int(Day::today)]));
    qsizetype blockAt[3] = {0, blockCounts[0], blockCounts[0] + blockCounts[1]};
    DayQueue queue;
    queue.today = PlannedTasks::over(todos, counts[int(Day::today)]);
    queue.tomorrow = PlannedTasks::over(todos, counts[int(Day::tomorrow)]);
    queue.backlog = PlannedTasks::over(todos, counts[int(Day::backlog)]);
    for (const Placement& p : placements) {
        if (p.day == Day::today)
            todayOrder[size_t(blockAt[int(p.block)]++)] = &p;
        else
            queue.tomorrow.place(p.index, p.rationale, todos[p.index].block);
    }
    for (const Placement* p : todayOrder)
        queue.today.place(p->index, p->rationale, p->block);
    for (qsizetype rank = 0; rank < order.size(); ++rank) {
        const Mark& mark = marks[size_t(rank)];
        if (mark.day != Day::backlog)
            continue;
        queue.backlog.place(order[rank],
                            mark.deferred ? deferredTo.value(todos[order[rank]].deferUntil->toJulianDay()) : beyond,
                            mark.block);
    }
    return queue;
}

} // namespace corvantis::Scheduler
