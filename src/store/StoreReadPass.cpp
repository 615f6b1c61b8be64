#include "store/ScheduleStore.h"

#include "planning/CalendarReader.h"
#include "planning/PlanningOrder.h"
#include "planning/Scheduler.h"
#include "store/ReadPassMemo.h"
#include "store/VaultFiles.h"
#include "vault/Repeat.h"
#include "vault/TodoParser.h"
#include "util/Clock.h"
#include "records/DoneEntryIdentity.h"
#include "records/ReminderSet.h"
#include "util/Text.h"

#include <QFileInfo>
#include <QTimeZone>
#include <QHash>
#include <algorithm>
#include <vector>

namespace corvantis {
namespace {

std::optional<QString> readBriefing(const QString& dir, const QString& today)
{
    const auto text = VaultFiles::text(dir + QStringLiteral("/briefing.md"));
    if (!text)
        return std::nullopt;
    const QStringList lines = Text::splitLines(*text);
    if (lines.isEmpty() || !lines.first().startsWith(QStringLiteral("# Briefing")) || !lines.first().contains(today))
        return std::nullopt;
    const QString body = Text::joinLines(lines.mid(1)).trimmed();
    if (body.isEmpty())
        return std::nullopt;
    return body;
}

// The ticked-off task lines that today's done entries stand for: one line per entry, the line
// whose project and effort match the entry's before any other of its title, so old ticked
// lines of a title done again today count once, not once each.
QList<TodoItem> doneTodayLines(const QList<TodoItem>& all, const QStringList& todayEntries)
{
    std::vector<TodoItem> logged;
    logged.reserve(size_t(todayEntries.size()));
    for (const QString& entry : todayEntries) {
        QList<TodoItem> parsed = TodoParser::parseAll({Text::trimmed(entry)});
        if (!parsed.isEmpty())
            logged.push_back(std::move(parsed.first()));
    }
    if (logged.empty())
        return {};
    // The ticked lines of each title logged today, in file order: a busy day's entries each
    // looked through every ticked line of the file before.
    QHash<QString, std::vector<qsizetype>> byTitle;
    byTitle.reserve(qsizetype(logged.size()));
    for (const TodoItem& entry : logged)
        byTitle[entry.title];
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (!all[i].isCompleted)
            continue;
        const auto it = byTitle.find(all[i].title);
        if (it != byTitle.end())
            it->push_back(i);
    }
    std::vector<bool> taken(size_t(all.size()), false);
    for (const TodoItem& entry : logged) {
        qsizetype best = -1;
        for (const qsizetype i : *byTitle.constFind(entry.title)) {
            if (taken[size_t(i)])
                continue;
            const TodoItem& item = all[i];
            if (item.project == entry.project && item.effortMinutes == entry.effortMinutes) {
                best = i;
                break;
            }
            if (best < 0)
                best = i;
        }
        if (best >= 0)
            taken[size_t(best)] = true;
    }
    QList<TodoItem> lines;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (taken[size_t(i)])
            lines.append(all[i]);
    }
    return lines;
}

} // namespace

QString ScheduleStore::where() const
{
    return m_mode == StoreMode::scratch ? m_schedulerDir : QStringLiteral("~/scheduler");
}

void ScheduleStore::readFailure(const QString& error)
{
    qCWarning(lcStore).noquote() << QStringLiteral("Corvantis: scheduler folder read failed: ") + error;
    assign(m_errorMessage, std::optional<QString>(QStringLiteral("couldn't read your files — check ") + where()
                                                  + QStringLiteral(", then retry")),
           &ScheduleStore::errorMessageChanged);
}

namespace {

// The open tasks' planning order, carried from the last plan's when the tasks were carried
// from the list it was made for under the same priorities: sorting ten thousand tasks again
// for the one a completion took away was most of what planning cost.
const QList<qsizetype>& planningOrder(ReadPassMemo& memo, const TodoReading::Changes& changed,
                                      const QList<TodoItem>& open, const MemoryContext& context)
{
    std::optional<QList<qsizetype>> order;
    if (memo.planOrder && memo.planOrder->projects == context.projects) {
        if (!changed.open && memo.planOrder->order.size() == open.size())
            order = std::move(memo.planOrder->order);
        else if (changed.openCarried)
            order = Scheduler::detail::carriedOrder(memo.planOrder->order, *changed.openCarried, open, context);
    }
    if (!order)
        order = Scheduler::detail::sortedOrder(open, context);
    memo.planOrder = ReadPassMemo::PlanOrder{std::move(*order), context.projects};
    return memo.planOrder->order;
}

} // namespace

void ScheduleStore::recompute()
{
    const QDateTime now = Clock::current().now();
    m_plannedOn = now.toLocalTime().date();
    assign(m_errorMessage, std::optional<QString>(), &ScheduleStore::errorMessageChanged);

    const QString todosPath = documentPath(QStringLiteral("todos.md"));
    if (!QFileInfo::exists(todosPath)) {
        assign(m_errorMessage,
               std::optional<QString>(QStringLiteral("no todos.md in ") + where()
                                      + QStringLiteral(" — create it, then retry")),
               &ScheduleStore::errorMessageChanged);
        assign(m_queue, DayQueue{}, &ScheduleStore::queueChanged);
        return;
    }
    // A document this store wrote under the vault lock it still holds is what the disk holds:
    // it is taken as written instead of read back.
    const std::optional<QString> todosWritten = writePath().writtenUnderHold(QString());
    VaultFiles::Read todosRead = todosWritten ? VaultFiles::Read{todosWritten, {}} : VaultFiles::read(todosPath);
    if (!todosRead.text)
        return readFailure(todosRead.error);
    // After the store's own write the file holds the text it wrote: that one is kept.
    QString text = writePath().sharingKnown(QString(), std::move(*todosRead.text));
    todosRead.text.reset();
    writePath().remember(QString(), text);
    // After the store's own write the text is the lines it holds: they are taken as they are.
    QStringList lines = writePath().todoLinesOf(text, m_rawTodoLines);

    ReadPassMemo& memo = *m_readMemo;
    // The lines' step from the last pass, compared once for every reading that takes it.
    const LinesStep step(m_previousTodoLines ? *m_previousTodoLines : lines, lines);
    // Repeats are moved along only on the lines that changed since a pass on the same day, in
    // the same zone, found none to move: it would leave every other line as it is again.
    const QDate day = now.toLocalTime().date();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    qsizetype from = 0;
    qsizetype to = lines.size();
    if (memo.quietRepeats && memo.quietRepeats->day == day && memo.quietRepeats->zone == zone) {
        const CommonEnds same = step.ends(memo.quietRepeats->lines, lines);
        from = same.head;
        to = lines.size() - same.tail;
    }
    const std::optional<QStringList> rearmed = Repeat::reconcile(lines, now, from, to);
    if (rearmed)
        memo.quietRepeats.reset();
    else
        memo.quietRepeats = ReadPassMemo::QuietRepeats{lines, day, zone};
    if (rearmed) {
        setRawTodoLines(*rearmed);
        writePath().markSelfWrite();
        if (writePath().writeBack({})) {
            lines = *rearmed;
            text = Text::joinLines(lines, Text::lineBreakOf(text));
        }
    }

    const QStringList& old = m_previousTodoLines ? *m_previousTodoLines : lines;
    const QList<QUuid> handedBack = m_neighbours->newlyCompletedCollabIDs(old, lines, step.ends(old, lines));
    assign(m_previousTodoLines, std::optional<QStringList>(lines), &ScheduleStore::previousTodoLinesChanged);
    assign(m_rawTodoLines, lines, &ScheduleStore::rawTodoLinesChanged);

    std::optional<QString> memoryText;
    const QString memoryPath = documentPath(QStringLiteral("memory.md"));
    if (QFileInfo::exists(memoryPath)) {
        const VaultFiles::Read memoryRead = VaultFiles::read(memoryPath);
        if (!memoryRead.text)
            return readFailure(memoryRead.error);
        memoryText = memoryRead.text;
    }
    // done.md is read once: every reading below and the index see the same text.
    std::optional<QString> doneText = writePath().writtenUnderHold(QStringLiteral("done.md"));
    if (!doneText)
        doneText = VaultFiles::text(documentPath(QStringLiteral("done.md")));
    // The text last known is kept when the file still holds it; a writer of the log then checks
    // the disk against this very text, and holds no second one.
    if (doneText) {
        *doneText = writePath().sharingKnown(QStringLiteral("done.md"), std::move(*doneText));
        writePath().remember(QStringLiteral("done.md"), *doneText);
    }
    if (!doneText)
        memo.doneLines = QStringList{};
    else if (std::optional<QStringList> written = writePath().linesWrittenUnderHold(QStringLiteral("done.md"), *doneText))
        memo.doneLines = std::move(*written);
    else
        memo.doneLines = splitLinesSharing(*doneText, memo.doneLines);
    const QStringList& doneLines = memo.doneLines;
    // The context as MemoryContext::load reads it, in its two halves, each read again only when
    // its own document changed: a completion changes done.md alone, and its lines are split
    // already.
    if (!memo.memoryText || *memo.memoryText != memoryText) {
        memo.memory = memoryText ? MemoryParser::parse(*memoryText) : MemoryContext{};
        memo.memoryText = memoryText;
    }
    if (!doneText) {
        memo.learned = Calibration::Reading{};
    } else if ((memo.learnedLines.constData() != doneLines.constData() || memo.learnedLines.size() != doneLines.size())
               && !Calibration::learnsAlike(memo.learnedLines, doneLines)) {
        // A completion's untimed entry teaches nothing: the log is learned again only when a
        // heading or a timed entry came or went.
        memo.learned = Calibration::learn(doneLines);
    }
    memo.learnedLines = doneLines;
    MemoryContext context = memo.memory;
    context.learned = memo.learned;
    assign(m_context, context, &ScheduleStore::contextChanged);
    // Only the day sections that changed are read again: the entries of the others keep the
    // ids they were given at their read.
    if (memo.doneDays.read(doneLines))
        memo.doneLog = DoneLogParser::newestFirst(memo.doneDays.days());
    // A day the person closed out takes nothing more until the date changes.
    const QString today = todayString();
    m_todayStatus = Scheduler::Today::open;
    for (const DoneDay& day : std::as_const(memo.doneLog)) {
        if (day.date == today && day.closed)
            m_todayStatus = Scheduler::Today::closed;
    }
    const QStringList todayEntries = doneText ? DoneEntryIdentity::entries(today, doneLines) : QStringList{};

    // The index takes the documents in before the tasks are read: a fold of a whole document
    // (a vault's first) then runs before ten thousand tasks are read into a list beside it.
    importAfterRead(text, doneText);

    // The tasks are read again only where the lines changed since the last pass, in lists the
    // reading changes in place: the published ones, and the plan that shares the open tasks,
    // let go of them first, or ten thousand tasks would be copied. The new plan is made at
    // once, so no one notified below sees the store without one.
    m_admittedTodos = QList<TodoItem>();
    m_proposals = QList<TodoItem>();
    m_queue = DayQueue();
    const TodoReading::Changes changed = memo.todos.read(m_rawTodoLines, &step);
    const QList<TodoItem>& open = memo.todos.open();
    const QList<TodoItem>& done = memo.todos.done();
    m_admittedTodos = open;
    m_proposals = memo.todos.proposals();
    m_queue = Scheduler::schedule(open, planningOrder(memo, changed, open, m_context), m_context, now, m_todayStatus);
    m_queue.completedToday = doneTodayLines(done, todayEntries);
    if (changed.open)
        emit admittedTodosChanged();
    QList<TodoItem> armed;
    for (const TodoItem& item : done) {
        if (item.repeatRule())
            armed.append(item);
    }
    // Removal requests in file order, whether the task is open or done.
    QList<TodoItem> removals;
    for (qsizetype o = 0, d = 0; o < open.size() || d < done.size();) {
        const bool takeOpen = d == done.size() || (o < open.size() && open[o].lineIndex < done[d].lineIndex);
        const TodoItem& item = takeOpen ? open[o++] : done[d++];
        if (item.removalRequestedBy())
            removals.append(item);
    }
    assign(m_armedRepeats, armed, &ScheduleStore::armedRepeatsChanged);

    if (changed.proposals)
        emit proposalsChanged();
    assign(m_removalRequests, removals, &ScheduleStore::removalRequestsChanged);
    assign(m_briefing, readBriefing(m_schedulerDir, todayString()), &ScheduleStore::briefingChanged);

    // The plan was replaced whole above and always notifies, so the old one is never compared
    // with the new.
    emit queueChanged(); // the one property that always notifies

    const int count = int(todayEntries.size());
    assign(m_completedTodayCount, count, &ScheduleStore::completedTodayCountChanged);
    assign(m_totalTodayCount, count + int(m_queue.today.size()), &ScheduleStore::totalTodayCountChanged);
    assign(m_doneLog, memo.doneLog, &ScheduleStore::doneLogChanged);
    const auto learnedText = VaultFiles::text(documentPath(QStringLiteral("learned.md")));
    assign(m_learned, learnedText ? LearnedParser::parse(*learnedText) : QList<LearnedDay>{},
           &ScheduleStore::learnedChanged);
    assign(m_ideas, memoryAndIdeas().readIdeas(), &ScheduleStore::ideasChanged);

    const QStringList memoryLines = memoryText ? Text::splitLines(*memoryText) : QStringList{};
    const WorkHours::Reading hours = WorkHours::learn(doneLines, memoryLines, now);
    assign(m_workHours, hours, &ScheduleStore::workHoursChanged);
    assign(m_reminderDigest, ReminderSet::digestOn(memoryLines), &ScheduleStore::reminderDigestChanged);
    // Starting 15 minutes back keeps a reminder that came due a moment ago. The lines that may
    // ring are planned from what was read of them when they were last carried.
    memo.reminderLines.read(m_rawTodoLines, &step);
    m_neighbours->setPlannedReminders(
        ReminderSet::upcoming(memo.reminderLines.facts(), memoryLines, hours, now.addSecs(-900), 173700));
    if (m_calendar)
        m_calendar->refresh();
    for (const QUuid& id : handedBack) {
        if (onCollabTaskDone)
            onCollabTaskDone(id);
    }
}

void ScheduleStore::importAfterRead(const QString& todos, const std::optional<QString>& done)
{
    if (!m_ledger)
        return;
    if (m_ledger->degraded()) {
        m_ledger.reset();
        emit ledgerChanged();
        noteIndexUnavailable(LedgerFault::of(LedgerFault::Kind::corruptedMidSession));
        return;
    }
    m_ledger->registerFile(FileKey::todos);
    // The lines the store holds of each document are most often its text's own: the index then
    // shares them. The store reads nothing of the operations an import stores.
    if (m_ledger->fold(FileKey::todos, todos, m_ledger->tick(), Op::Origin::import, false, &m_rawTodoLines, false)
            .drift)
        noteDrift(FileKey::todos);
    if (!done)
        return;
    m_ledger->registerFile(FileKey::done);
    if (m_ledger->fold(FileKey::done, *done, m_ledger->tick(), Op::Origin::import, false, &m_readMemo->doneLines, false)
            .drift)
        noteDrift(FileKey::done);
}

} // namespace corvantis
