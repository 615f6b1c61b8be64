#include "store/BatchOperations.h"

#include "ledger/Blockify.h"
#include "planning/CalendarReader.h"
#include "planning/Scheduler.h"
#include "records/TaskTimer.h"
#include "store/ScheduleStore.h"
#include "store/WritePath.h"
#include "util/Clock.h"
#include "vault/TodoParser.h"

#include <QUuid>

#include <algorithm>

namespace corvantis {
namespace {

QString tomorrowText(const QDateTime& now)
{
    return now.toLocalTime().date().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
}

// Defers the line to tomorrow and, for a task that does not repeat, counts one more carry.
QString deferred(const QString& line, const TodoItem& task, const QString& tomorrow, FieldMap& fields)
{
    QString out = TodoParser::setToken(line, u"defer", tomorrow);
    fields.insert(QStringLiteral("defer"), tomorrow);
    if (!task.repeatRule) {
        const QString carried = QString::number(task.carried + 1);
        out = TodoParser::setToken(out, u"carried", carried);
        fields.insert(QStringLiteral("carried"), carried);
    }
    return out;
}

} // namespace

BatchOperations::BatchOperations(ScheduleStore& store, WritePath& write) : m_store(store), m_write(write) {}

bool BatchOperations::mutateMany(const QList<TodoItem>& items,
                                 const std::function<std::vector<Intent>(TodoItem&, QStringList&)>& edit)
{
    // Every task handed here comes from todos.md, the one document this path writes.
    m_write.adoptFreshLines();
    const QStringList& current = m_store.rawTodoLines();
    QList<std::pair<TodoItem, int>> resolved;
    for (const TodoItem& item : items) {
        if (item.file && *item.file != QStringLiteral("todos.md"))
            continue;
        const int at = m_write.resolveLineIndex(current, item, true);
        if (at >= 0)
            resolved.append({item, at});
    }
    // Bottom of the file first: deleting or moving a line never shifts one still to be edited.
    std::stable_sort(resolved.begin(), resolved.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

    std::optional<QStringList> working;
    std::vector<Intent> intents;
    for (auto& [item, at] : resolved) {
        if (!working)
            working = current;
        if (at >= working->size())
            continue;
        item.lineIndex = at;
        for (Intent& i : edit(item, *working))
            intents.push_back(std::move(i));
    }
    if (!working)
        return true;

    m_write.markSelfWrite();
    const QString batch = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store.setRawTodoLines(*working);
    // No second try: a file changed underneath refuses the whole batch.
    return m_write.writeBack(intents, {}, batch);
}

void BatchOperations::goAround()
{
    const QDateTime now = Clock::current().now();
    qint64 doneMinutes = 0;
    for (const TodoItem& task : m_store.queue().completedToday)
        doneMinutes += task.effortMinutes;
    const QList<Commitments::Interval> busy =
        m_store.m_calendar ? m_store.m_calendar->busy(now) : QList<Commitments::Interval>{};
    const Scheduler::Reflow plan = Scheduler::reflow(m_store.admittedTodos(), m_store.context(), now, doneMinutes, busy);
    const QString tomorrow = tomorrowText(now);
    mutateMany(plan.diverted, [this, &tomorrow](TodoItem& task, QStringList& lines) {
        std::vector<Intent> said;
        if (task.lineIndex < 0 || task.lineIndex >= lines.size())
            return said;
        // Targets name blocks of the text before the batch; the store's lines hold it until the write.
        const auto t = WritePath::target(m_store.rawTodoLines(), int(task.lineIndex));
        FieldMap fields;
        lines[task.lineIndex] = deferred(lines[task.lineIndex], task, tomorrow, fields);
        if (t)
            said.push_back(intent::Edit{*t, lines[task.lineIndex], fields});
        return said;
    });
    m_store.recompute();
    m_store.setLastGoAround(GoAroundSummary{int(plan.kept.size()), int(plan.diverted.size())});
}

void BatchOperations::closeDay(const QHash<QUuid, EndOfDayChoice>& decisions)
{
    const int shipped = int(m_store.queue().completedToday.size());
    int diverted = 0;
    int scrapped = 0;
    QStringList scrappedTitles;
    const QDateTime now = Clock::current().now();
    const QString tomorrow = tomorrowText(now);

    const bool wrote = mutateMany(m_store.queue().today, [&](TodoItem& task, QStringList& lines) {
        std::vector<Intent> said;
        const int at = int(task.lineIndex);
        if (at < 0 || at >= lines.size())
            return said;
        const auto t = WritePath::target(m_store.rawTodoLines(), at);
        const EndOfDayChoice choice = decisions.value(task.id, EndOfDayChoice::tomorrow);
        const qsizetype length = 1 + TodoParser::noteLineCount(lines, at);
        if (choice == EndOfDayChoice::scrap) {
            lines.remove(at, length);
            scrappedTitles.append(task.title);
            ++scrapped;
            if (t)
                said.push_back(intent::Remove{*t});
            return said;
        }
        const QString before = lines[at];
        lines[at] = TaskTimer::pause(before, now);
        if (choice == EndOfDayChoice::backlog) {
            const QStringList block = lines.mid(at, length);
            lines.remove(at, length);
            lines.append(block);
            const int last = int(Blockify::blocks(lines, FileKind::todos).size()) - 1;
            if (t)
                said.push_back(intent::Move{*t, last});
            return said;
        }
        FieldMap fields;
        if (lines[at] != before) {
            const FieldMap timer = WritePath::timerFields(lines[at]);
            for (auto it = timer.begin(); it != timer.end(); ++it)
                fields.insert(it.key(), it.value());
        }
        lines[at] = deferred(lines[at], task, tomorrow, fields);
        ++diverted;
        if (t)
            said.push_back(intent::Edit{*t, lines[at], fields});
        return said;
    });

    if (wrote) {
        for (const QString& title : std::as_const(scrappedTitles))
            m_store.appendToToday(QStringLiteral("> scrapped: ") + title, false);
        m_store.appendDayMarker(QStringLiteral("closed ") + now.toLocalTime().toString(QStringLiteral("HH:mm"))
                                + QStringLiteral(" | shipped: ") + QString::number(shipped)
                                + QStringLiteral(" | diverted: ") + QString::number(diverted)
                                + QStringLiteral(" | scrapped: ") + QString::number(scrapped));
    }
    m_store.recompute();
}

} // namespace corvantis
