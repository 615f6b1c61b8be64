#include "store/CollabTasks.h"

#include "ledger/Blockify.h"
#include "store/ScheduleStore.h"
#include "store/TaskOperations.h"
#include "store/WritePath.h"
#include "util/Text.h"
#include "vault/TodoParser.h"

namespace corvantis {
namespace {

void appendHandoff(QStringList& lines, const QString& line, const QStringList& notes)
{
    // The line is already one clean line; append() writes the notes indented and safe.
    TodoParser::append(lines, QStringView(line).mid(TodoParser::openPrefix.size()), notes);
}

int firstOpenLineOf(const QStringList& lines, const QUuid& id)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!Text::trimmedView(lines[i]).startsWith(TodoParser::openPrefix))
            continue;
        if (CollabBridge::taskCollabId(lines[i]) == id)
            return int(i);
    }
    return -1;
}

} // namespace

CollabTasks::CollabTasks(ScheduleStore& store, WritePath& write, TaskOperations& tasks)
    : m_store(store), m_write(write), m_tasks(tasks)
{
}

bool CollabTasks::appendSharedTask(const SharedTask& task)
{
    const bool adopted = m_write.adoptFreshLines();
    if (CollabBridge::taskCollabIds(m_store.m_rawTodoLines).contains(task.id)) {
        if (adopted)
            m_store.recompute();
        return true;
    }
    const QString line = CollabBridge::todoLine(task);
    const QStringList notes = CollabBridge::notes(task);
    const int ordinal = int(Blockify::blocks(m_store.m_rawTodoLines, FileKind::todos).size());
    QStringList copy = m_store.m_rawTodoLines;
    appendHandoff(copy, line, notes);
    m_store.setRawTodoLines(copy);
    m_write.markSelfWrite();
    const QUuid id = task.id;
    const bool wrote = m_write.writeBack(
        {intent::Append{line, notes, ordinal}}, [id, line, notes](QStringList& fresh) {
            // The file changed underneath: a line for this hand-off may have arrived with it.
            if (CollabBridge::taskCollabIds(fresh).contains(id))
                return false;
            appendHandoff(fresh, line, notes);
            return true;
        });
    // Declined only because the fresh file already holds the hand-off's line: that is the
    // outcome asked for, not a failure to report.
    const bool present = wrote || CollabBridge::taskCollabIds(m_store.m_rawTodoLines).contains(id);
    if (!wrote && present)
        m_store.setVaultNotice(std::nullopt);
    m_store.recompute();
    return present;
}

bool CollabTasks::completeCollabTask(const QUuid& id)
{
    const bool adopted = m_write.adoptFreshLines();
    const int at = firstOpenLineOf(m_store.m_rawTodoLines, id);
    if (at < 0) {
        if (adopted)
            m_store.recompute();
        return false;
    }
    // The task as the store reads it at that line: the tick then goes through the one
    // completion every screen uses, which changes only the leading checkbox.
    for (const TodoItem& item : TodoParser::parse(m_store.m_rawTodoLines)) {
        if (item.lineIndex == at)
            return m_tasks.completeTask(item);
    }
    return false;
}

bool CollabTasks::hasCollabTask(const QUuid& id) const
{
    return CollabBridge::taskCollabIds(m_store.m_rawTodoLines).contains(id);
}

QSet<QUuid> CollabTasks::doneCollabTasks() const
{
    return CollabBridge::doneCollabIds(m_store.m_rawTodoLines);
}

} // namespace corvantis
