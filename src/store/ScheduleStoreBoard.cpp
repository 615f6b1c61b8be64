/*
 * Turns a move on the day board into changed task lines. Both kinds of move find the task by id in
 * the planned queue, then look its line up again in the raw text, because the plan and the lines
 * can differ. A reorder shifts the task's block next to another task's and ends in a fresh read
 * pass. A section move leaves the line where it is and changes only its defer token, through
 * editTask.
 */
#include "store/ScheduleStore.h"

#include "vault/BlockClass.h"
#include "vault/TodoParser.h"
#include "util/Clock.h"

namespace corvantis {
namespace {

// The result refers into the queue, so it must not be kept across a recompute, which reassigns the
// queue.
const QList<TodoItem>& sectionList(const DayQueue& queue, ScheduleStore::Section section)
{
    switch (section) {
    case ScheduleStore::Section::today:
        return queue.today;
    case ScheduleStore::Section::tomorrow:
        return queue.tomorrow;
    case ScheduleStore::Section::backlog:
        break;
    }
    return queue.backlog;
}

std::optional<int> positionOf(const QList<TodoItem>& list, const QUuid& id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return int(i);
    }
    return std::nullopt;
}

} // namespace

std::optional<int> ScheduleStore::index(const QUuid& id, Section section) const
{
    return positionOf(sectionList(m_queue, section), id);
}

void ScheduleStore::moveTask(const QUuid& id, int toIndex, Section section)
{
    const QList<TodoItem> list = sectionList(m_queue, section);
    const auto from = positionOf(list, id);
    // A stale drop (the plan moved on under the pointer) is ignored without a word.
    if (!from || toIndex == *from || toIndex < 0 || toIndex >= list.size())
        return;
    const TodoItem moving = list[*from];
    const TodoItem anchor = list[toIndex];
    // Taken from the plan's order, not the file's: from 1 to 3 is downward, from 3 to 1 is not.
    const bool downward = *from < toIndex;
    adoptFreshLines(moving.file);

    std::vector<Intent> intents;
    {
        // Both targets are read before the splice, while the line numbers still fit. If either is
        // missing, no intent is recorded.
        const int m = resolveLineIndex(moving, false);
        const int a = resolveLineIndex(anchor, false);
        const auto mt = target(m);
        const auto at = target(a);
        if (m >= 0 && a >= 0 && mt && at)
            intents.push_back(intent::Move{*mt, at->ordinal});
    }

    // Resolves both tasks in `lines` and moves the one below or above the other.
    const auto apply = [this, moving, anchor, downward, section](QStringList& lines) {
        // resolveLineIndex searches m_rawTodoLines, so the given lines stand in for it during both
        // lookups and are swapped back before any return. Plain assignment keeps
        // rawTodoLinesChanged silent.
        const QStringList saved = m_rawTodoLines;
        m_rawTodoLines = lines;
        const int m = resolveLineIndex(moving, false);
        const int a = resolveLineIndex(anchor, false);
        m_rawTodoLines = saved;
        if (m < 0 || a < 0) {
            setVaultNotice(notFoundNotice());
            return false;
        }
        // Dropped among another energy block's tasks today, the task joins that block.
        if (section == Section::today && moving.assignedBlock && anchor.assignedBlock
            && *moving.assignedBlock != *anchor.assignedBlock)
            lines[m] = TodoParser::setToken(lines[m], u"block", rawValue(*anchor.assignedBlock));
        if (!spliceBlock(lines, m, a, downward)) {
            setVaultNotice(notFoundNotice());
            return false;
        }
        return true;
    };

    // Tried on a copy first, so a refused move leaves the store's lines untouched and writes
    // nothing.
    QStringList copy = m_rawTodoLines;
    if (!apply(copy)) {
        recompute();
        return;
    }
    assign(m_rawTodoLines, copy, &ScheduleStore::rawTodoLinesChanged);
    markSelfWrite();
    // apply finds both tasks by itself, so it works on whatever lines it is handed, not just on
    // this copy.
    writeBack(intents, apply);
    recompute();
}

void ScheduleStore::moveTaskToSection(const QUuid& id, Section to)
{
    std::optional<TodoItem> task;
    for (const Section s : {Section::today, Section::tomorrow, Section::backlog}) {
        const QList<TodoItem>& list = sectionList(m_queue, s);
        if (const auto at = positionOf(list, id)) {
            task = list[*at];
            break;
        }
    }
    if (!task)
        return;
    const QDate today = Clock::current().now().toLocalTime().date();
    // The date decides the section: on the 10th, tomorrow gives the 11th and backlog the 12th,
    // while today leaves the value unset.
    std::optional<QString> value;
    if (to == Section::tomorrow)
        value = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    else if (to == Section::backlog)
        value = today.addDays(2).toString(QStringLiteral("yyyy-MM-dd"));
    const auto rewrite = [value](const QString& line) { return TodoParser::setToken(line, u"defer", value); };
    editTask(
        *task, true,
        [&](const QStringList& lines, int at) {
            // The intent and the edit below share one rewrite, so both carry the same defer value.
            std::vector<Intent> said;
            if (const auto t = target(at))
                said.push_back(intent::Edit{*t, rewrite(lines[at]), FieldMap{{QStringLiteral("defer"), value}}});
            return said;
        },
        [&](QStringList& lines, int at) {
            lines[at] = rewrite(lines[at]);
            return true;
        });
}

} // namespace corvantis
