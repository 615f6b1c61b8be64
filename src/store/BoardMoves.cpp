#include "store/BoardMoves.h"

#include "store/ScheduleStore.h"
#include "store/WritePath.h"
#include "util/Clock.h"
#include "vault/BlockClass.h"
#include "vault/DayQueue.h"
#include "vault/TodoParser.h"

namespace corvantis {
namespace {

std::optional<int> positionOf(const QList<TodoItem>& list, const QUuid& id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id)
            return int(i);
    }
    return std::nullopt;
}

} // namespace

BoardMoves::BoardMoves(ScheduleStore& store, WritePath& write) : m_store(store), m_write(write) {}

const QList<TodoItem>& BoardMoves::sectionList(const DayQueue& queue, Section section)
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

void BoardMoves::moveTask(const QUuid& id, int toIndex, Section section)
{
    const QList<TodoItem> list = sectionList(m_store.queue(), section);
    const auto from = positionOf(list, id);
    // A stale drop (the plan moved on under the pointer) is ignored without a word.
    if (!from || toIndex == *from || toIndex < 0 || toIndex >= list.size())
        return;
    const TodoItem moving = list[*from];
    const TodoItem anchor = list[toIndex];
    const bool downward = *from < toIndex;
    m_write.adoptFreshLines(moving.file);

    // Resolves both tasks in `lines` and moves the one below or above the other.
    const auto apply = [this, moving, anchor, downward, section](QStringList& lines) -> std::optional<std::vector<Intent>> {
        const int m = m_write.resolveLineIndex(lines, moving, false);
        const int a = m_write.resolveLineIndex(lines, anchor, false);
        if (m < 0 || a < 0) {
            m_store.setVaultNotice(ScheduleStore::notFoundNotice());
            return std::nullopt;
        }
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
            m_store.setVaultNotice(ScheduleStore::notFoundNotice());
            return std::nullopt;
        }
        return said;
    };

    QStringList copy = m_store.rawTodoLines();
    const auto intents = apply(copy);
    if (!intents) {
        m_store.recompute();
        return;
    }
    m_store.setRawTodoLines(copy);
    m_write.markSelfWrite();
    m_write.write(*intents, apply, std::nullopt);
    m_store.recompute();
}

void BoardMoves::moveTaskToSection(const QUuid& id, Section to)
{
    std::optional<TodoItem> task;
    for (const Section s : {Section::today, Section::tomorrow, Section::backlog}) {
        const QList<TodoItem>& list = sectionList(m_store.queue(), s);
        if (const auto at = positionOf(list, id)) {
            task = list[*at];
            break;
        }
    }
    if (!task)
        return;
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
    m_write.changeTask(*task, change);
}

} // namespace corvantis
