#include "store/BatchOperations.h"

#include "ledger/Blockify.h"
#include "planning/CalendarReader.h"
#include "planning/Scheduler.h"
#include "records/CompletionJournal.h"
#include "records/TaskTimer.h"
#include "store/ScheduleStore.h"
#include "store/TaskLookup.h"
#include "store/WritePath.h"
#include "util/Clock.h"
#include "util/Text.h"
#include "vault/TodoParser.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

namespace corvantis {
namespace {

QString tomorrowText(const QDateTime& now)
{
    return now.toLocalTime().date().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
}

// The day the board's Backlog column defers to: the close-out's Backlog means the same place.
QString backlogText(const QDateTime& now)
{
    return now.toLocalTime().date().addDays(2).toString(QStringLiteral("yyyy-MM-dd"));
}

// Defers the line to tomorrow and, for a task that does not repeat, counts one more carry.
QString deferred(const QString& line, const TodoItem& task, const QString& tomorrow, FieldMap& fields)
{
    QString out = TodoParser::setToken(line, u"defer", tomorrow);
    fields.insert(QStringLiteral("defer"), tomorrow);
    if (!task.repeatRule()) {
        const QString carried = QString::number(task.carried() + 1);
        out = TodoParser::setToken(out, u"carried", carried);
        fields.insert(QStringLiteral("carried"), carried);
    }
    return out;
}

} // namespace

BatchOperations::BatchOperations(ScheduleStore& store, WritePath& write) : m_store(store), m_write(write) {}

QString BatchOperations::changedNotice()
{
    return QStringLiteral("some of those tasks changed meanwhile — nothing was written, look them over and retry");
}

bool BatchOperations::mutateMany(const QList<TodoItem>& items,
                                 const std::function<std::vector<Intent>(TodoItem&, QStringList&)>& edit)
{
    const std::optional<Prepared> batch = prepare(items, edit);
    return batch && write(*batch);
}

std::optional<BatchOperations::Prepared>
BatchOperations::prepare(const QList<TodoItem>& items,
                         const std::function<std::vector<Intent>(TodoItem&, QStringList&)>& edit)
{
    // Every task handed here comes from todos.md, the one document this path writes.
    m_write.adoptFreshLines();
    const QStringList& current = m_store.rawTodoLines();
    QList<std::pair<TodoItem, int>> resolved;
    QSet<int> taken;
    for (const TodoItem& item : items) {
        if (item.file() && *item.file() != QStringLiteral("todos.md"))
            continue;
        const TaskLookup::Result found = TaskLookup::find(current, item, TaskLookup::open, true);
        if (!found.found() || taken.contains(found.index)) {
            m_store.setVaultNotice(changedNotice());
            return std::nullopt;
        }
        taken.insert(found.index);
        resolved.append({item, found.index});
    }
    // Bottom of the file first: deleting or moving a line never shifts one still to be edited.
    std::stable_sort(resolved.begin(), resolved.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

    Prepared batch;
    for (auto& [item, at] : resolved) {
        if (!batch.lines)
            batch.lines = current;
        item.lineIndex = at;
        for (Intent& i : edit(item, *batch.lines))
            batch.intents.push_back(std::move(i));
    }
    return batch;
}

bool BatchOperations::write(const Prepared& batch)
{
    if (!batch.lines)
        return true;
    m_write.markSelfWrite();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store.setRawTodoLines(*batch.lines);
    // No second try: a file changed underneath refuses the whole batch.
    return m_write.writeBack(batch.intents, {}, id);
}

QString BatchOperations::closedDayRefusal()
{
    return QStringLiteral("Today is closed \u2014 nothing to re-plan until tomorrow");
}

QString BatchOperations::unreadableRefusal()
{
    return QStringLiteral("Your files can't be read right now \u2014 nothing to re-plan");
}

std::optional<QString> BatchOperations::goAroundRefusal() const
{
    if (m_store.errorMessage())
        return unreadableRefusal();
    if (m_store.todayStatus() == Scheduler::Today::closed)
        return closedDayRefusal();
    return std::nullopt;
}

bool BatchOperations::goAround()
{
    // The re-plan is made on the file as it is now: a change the watcher has not reported yet is
    // read first, so every deferred task is one the person can see.
    if (m_write.adoptFreshLines())
        m_store.recompute();
    // Asked from the tray, a key or the command line, a re-plan may come after the close: the
    // tasks the closed day sent on must not come back as kept, nor those left be deferred.
    if (goAroundRefusal())
        return false;
    const QDateTime now = Clock::current().now();
    qint64 doneMinutes = 0;
    for (const TodoItem& task : m_store.queue().completedToday)
        doneMinutes += task.effortMinutes;
    const QList<Commitments::Interval> busy =
        m_store.m_calendar ? m_store.m_calendar->busy(now) : QList<Commitments::Interval>{};
    const Scheduler::Reflow plan = Scheduler::reflow(m_store.admittedTodos(), m_store.context(), now, doneMinutes, busy);
    const QString tomorrow = tomorrowText(now);
    const bool written = mutateMany(plan.diverted, [this, &tomorrow](TodoItem& task, QStringList& lines) {
        std::vector<Intent> said;
        // Targets name blocks of the text before the batch; the store's lines hold it until the write.
        const auto t = WritePath::target(m_store.rawTodoLines(), int(task.lineIndex));
        FieldMap fields;
        lines[task.lineIndex] = deferred(lines[task.lineIndex], task, tomorrow, fields);
        if (t)
            said.push_back(intent::Edit{*t, lines[task.lineIndex], fields});
        return said;
    });
    m_store.recompute();
    if (!written)
        return false;
    m_store.setLastGoAround(GoAroundSummary{int(plan.kept.size()), int(plan.diverted.size())});
    return true;
}

bool BatchOperations::closeDay(const QHash<QUuid, EndOfDayChoice>& decisions)
{
    QList<EndOfDayDecision> rows;
    QSet<QUuid> onToday;
    for (const TodoItem& task : m_store.queue().today) {
        rows.append(EndOfDayDecision{task, decisions.value(task.id, EndOfDayChoice::tomorrow)});
        onToday.insert(task.id);
    }
    for (auto it = decisions.constBegin(); it != decisions.constEnd(); ++it) {
        if (!onToday.contains(it.key())) {
            m_store.setVaultNotice(changedNotice());
            m_store.recompute();
            return false;
        }
    }
    return closeDayAsShown(rows);
}

bool BatchOperations::closeDayAsShown(const QList<EndOfDayDecision>& decisions)
{
    const int shipped = int(m_store.queue().completedToday.size());
    int diverted = 0;
    int scrapped = 0;
    QStringList scrappedTitles;
    const QDateTime now = Clock::current().now();
    const QString tomorrow = tomorrowText(now);
    QList<TodoItem> tasks;
    QHash<qsizetype, EndOfDayChoice> choices; // by the line the sheet read the task on
    for (const EndOfDayDecision& d : decisions) {
        tasks.append(d.task);
        choices.insert(d.task.lineIndex, d.choice);
    }

    const std::optional<Prepared> batch = prepare(tasks, [&](TodoItem& task, QStringList& lines) {
        std::vector<Intent> said;
        const int at = int(task.lineIndex);
        const auto t = WritePath::target(m_store.rawTodoLines(), at);
        const EndOfDayChoice choice = choices.value(at, EndOfDayChoice::tomorrow);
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
            // Moved to the end alone, a task with room left tomorrow would be planned straight
            // into Tomorrow: it is deferred past tomorrow, as a drop on the Backlog column is.
            lines[at] = TodoParser::setToken(lines[at], u"defer", backlogText(now));
            const QStringList block = lines.mid(at, length);
            lines.remove(at, length);
            // After the last line, not after the empty one a final line break leaves: the
            // file keeps ending in its break, with no blank line before the task.
            Text::appendLines(lines, block);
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
    if (!batch) {
        m_store.recompute();
        return false;
    }

    QStringList logLines;
    for (const QString& title : std::as_const(scrappedTitles))
        logLines.append(QStringLiteral("> scrapped: ") + title);
    logLines.append(QStringLiteral("> closed ") + now.toLocalTime().toString(QStringLiteral("HH:mm"))
                    + QStringLiteral(" | shipped: ") + QString::number(shipped) + QStringLiteral(" | diverted: ")
                    + QString::number(diverted) + QStringLiteral(" | scrapped: ") + QString::number(scrapped));
    bool closed = false;
    {
        // The task changes and the log lines land together or not at all: done.md is checked
        // before the batch is written, and the vault lock is held from the check to the last
        // log line, so no agent's write comes between them; a note of the whole close, kept
        // until the last line is in, lets whoever next takes the lock finish it should this
        // process die on the way.
        const WritePath::Hold held = m_write.hold();
        if (m_write.refuseBusy()) {
            // Another writer holds the vault: the notice asks to retry, nothing is written.
        } else if (!m_store.doneLogWriter().canTakeLines()) {
            m_store.setVaultNotice(
                QStringLiteral("done.md can't take today's close right now — nothing was changed, retry shortly"));
        } else {
            const bool noted = m_store.doneLogWriter().noteClosing(batch->lines, logLines);
            if (write(*batch)) {
                closed = true;
                for (const QString& line : std::as_const(logLines))
                    closed = m_store.appendToToday(line, false) && closed;
            }
            if (noted)
                CompletionJournal::clear(m_store.schedulerDir());
        }
    }
    m_store.recompute();
    return closed;
}

} // namespace corvantis
