#include "store/BoardMoves.h"

#include "planning/Scheduler.h"
#include "store/ScheduleStore.h"
#include "store/TaskLookup.h"
#include "store/WritePath.h"
#include "util/Clock.h"
#include "vault/BlockClass.h"
#include "vault/DayQueue.h"
#include "vault/TodoParser.h"

namespace corvantis {
namespace {

std::optional<int> positionOf(const PlannedTasks& list, const QUuid& id)
{
    const qsizetype at = list.indexOf(id);
    return at >= 0 ? std::optional<int>(int(at)) : std::nullopt;
}

// Runs a board move's write. A task the write could not find again in the file (an agent edited
// or removed it since the board showed it) is the drop's to tell, where it was aimed, like the
// plan's refusals; a file that could not be read or written stays the vault notice's.
template <typename Write>
bool tellingLostTasksAsDrops(ScheduleStore& store, Write&& write)
{
    const std::optional<QString> before = store.vaultNotice();
    const bool wrote = write();
    const std::optional<QString> after = store.vaultNotice();
    if (after != before && after
        && (*after == ScheduleStore::notFoundNotice() || *after == ScheduleStore::ambiguousNotice())) {
        store.setVaultNotice(before);
        emit store.dropRefused(*after);
    }
    return wrote;
}

} // namespace

BoardMoves::BoardMoves(ScheduleStore& store, WritePath& write) : m_store(store), m_write(write) {}

const PlannedTasks& BoardMoves::sectionList(const DayQueue& queue, Section section)
{
    switch (section) {
    case Section::today:
        return queue.today;
    case Section::tomorrow:
        return queue.tomorrow;
    case Section::backlog:
        break;
    }
    return queue.backlog;
}

std::optional<int> BoardMoves::index(const QUuid& id, Section section) const
{
    return positionOf(sectionList(m_store.queue(), section), id);
}

QString BoardMoves::staleDropNotice()
{
    return QStringLiteral("that list changed before the drop landed — nothing was moved, try again");
}

QString BoardMoves::unkeptOrderReason()
{
    return QStringLiteral("the plan keeps those in deadline and priority order");
}

QString BoardMoves::unkeptOrderNotice()
{
    return unkeptOrderReason() + QStringLiteral(" — nothing was moved");
}

QString BoardMoves::closedDayReason()
{
    return QStringLiteral("today is closed — nothing more goes on it until tomorrow");
}

QString BoardMoves::closedDayNotice()
{
    return closedDayReason() + QStringLiteral(", nothing was moved");
}

bool BoardMoves::canReorder(const QUuid& id, int toIndex, Section section) const
{
    const PlannedTasks& list = sectionList(m_store.queue(), section);
    const auto from = positionOf(list, id);
    if (!from || toIndex < 0 || toIndex >= list.size())
        return false;
    if (toIndex == *from)
        return true;
    const TodoItem anchor = list[toIndex];
    const bool downward = *from < toIndex;
    // The plan as it would be with the line moved: file order is all the move changes (and, in
    // today, the energy block the task joins), so the lines are renumbered with room for it.
    QList<TodoItem> tasks = m_store.admittedTodos();
    bool placed = false;
    for (TodoItem& t : tasks)
        t.lineIndex *= 2;
    for (TodoItem& t : tasks) {
        if (t.id != id)
            continue;
        t.lineIndex = anchor.lineIndex * 2 + (downward ? 1 : -1);
        if (section == Section::today && t.assignedBlock != anchor.assignedBlock && anchor.assignedBlock)
            t.block = anchor.assignedBlock;
        placed = true;
    }
    if (!placed)
        return false;
    // The same plan the store shows: a closed day's, when the day is closed.
    const DayQueue plan = Scheduler::schedule(tasks, m_store.context(), Clock::current().now(), m_store.todayStatus());
    return positionOf(sectionList(plan, section), id) == toIndex;
}

bool BoardMoves::moveTask(const QUuid& id, int toIndex, Section section)
{
    const auto refuse = [this](const QString& notice) {
        emit m_store.dropRefused(notice);
        return false;
    };
    const PlannedTasks shown = sectionList(m_store.queue(), section);
    const auto from = positionOf(shown, id);
    if (!from || toIndex < 0 || toIndex >= shown.size())
        return refuse(staleDropNotice());
    if (toIndex == *from)
        return false;
    // A change the watcher has not reported yet is planned first: the drop must still mean, on
    // the plan as it is now, what it meant on the board.
    if (m_write.adoptFreshLines()) {
        const QUuid anchorId = shown[toIndex].id;
        m_store.recompute();
        const PlannedTasks& planned = sectionList(m_store.queue(), section);
        const auto movingNow = positionOf(planned, id);
        const auto anchorNow = positionOf(planned, anchorId);
        if (!movingNow || !anchorNow)
            return refuse(ScheduleStore::notFoundNotice());
        if (*movingNow != *from || *anchorNow != toIndex)
            return refuse(staleDropNotice());
    }
    if (!canReorder(id, toIndex, section))
        return refuse(unkeptOrderNotice());
    const PlannedTasks& list = sectionList(m_store.queue(), section);
    const TodoItem moving = list[*from];
    const TodoItem anchor = list[toIndex];
    const bool downward = *from < toIndex;

    // Finds both tasks in `lines` and moves the one below or above the other.
    const auto apply = [this, moving, anchor, downward, section](QStringList& lines) -> std::optional<std::vector<Intent>> {
        const int m = m_write.locate(lines, moving, TaskLookup::open);
        const int a = m < 0 ? -1 : m_write.locate(lines, anchor, TaskLookup::open);
        if (m < 0 || a < 0)
            return std::nullopt;
        std::vector<Intent> said;
        const auto mt = WritePath::target(lines, m);
        const auto at = WritePath::target(lines, a);
        if (mt && at)
            said.push_back(intent::Move{*mt, at->ordinal});
        // Dropped among another energy block's tasks today, the task joins that block.
        if (section == Section::today && moving.assignedBlock && anchor.assignedBlock
            && *moving.assignedBlock != *anchor.assignedBlock)
            lines[m] = TodoParser::setToken(lines[m], u"block", rawValue(*anchor.assignedBlock));
        if (!WritePath::spliceBlock(lines, m, a, downward)) {
            emit m_store.dropRefused(ScheduleStore::notFoundNotice());
            return std::nullopt;
        }
        return said;
    };

    return tellingLostTasksAsDrops(m_store, [&] {
        QStringList copy = m_store.rawTodoLines();
        const auto intents = apply(copy);
        if (!intents) {
            m_store.recompute();
            return false;
        }
        m_store.setRawTodoLines(copy);
        m_write.markSelfWrite();
        const bool wrote = m_write.write(*intents, apply, std::nullopt);
        m_store.recompute();
        return wrote;
    });
}

bool BoardMoves::moveTaskToSection(const QUuid& id, Section to)
{
    std::optional<TodoItem> task;
    for (const Section s : {Section::today, Section::tomorrow, Section::backlog}) {
        const PlannedTasks& list = sectionList(m_store.queue(), s);
        if (const auto at = positionOf(list, id)) {
            task = list[*at];
            break;
        }
    }
    if (!task) {
        emit m_store.dropRefused(staleDropNotice());
        return false;
    }
    // Clearing the defer: day would not bring the task onto a closed day: the planner keeps it
    // for tomorrow, and the drop would have rewritten a line for nothing the person sees.
    if (to == Section::today && m_store.todayStatus() == Scheduler::Today::closed) {
        emit m_store.dropRefused(closedDayNotice());
        return false;
    }
    const QDate today = Clock::current().now().toLocalTime().date();
    std::optional<QString> value;
    if (to == Section::tomorrow)
        value = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    else if (to == Section::backlog)
        value = today.addDays(2).toString(QStringLiteral("yyyy-MM-dd"));
    WritePath::TaskChange change;
    change.kinds = TaskLookup::open;
    change.edit = [value](QStringList& lines, int at) {
        lines[at] = TodoParser::setToken(lines[at], u"defer", value);
        return true;
    };
    change.intents = [value](const QStringList& before, const QStringList& after, int at) {
        std::vector<Intent> said;
        if (const auto t = WritePath::target(before, at))
            said.push_back(intent::Edit{*t, after[at], FieldMap{{QStringLiteral("defer"), value}}});
        return said;
    };
    return tellingLostTasksAsDrops(m_store, [&] { return m_write.changeTask(*task, change); });
}

} // namespace corvantis
