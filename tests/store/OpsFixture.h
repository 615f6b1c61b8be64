#pragma once

#include "StoreFixture.h"

#include "vault/TodoParser.h"

namespace corvantis::test {

// A store that has read the seeded vault, and lookups of its tasks as a screen holds them.
class OpsFixture : public StoreFixture {
protected:
    ScheduleStore& readStore()
    {
        ScheduleStore& s = makeStore();
        s.git().setDelayMs(60000); // a scheduled commit stays visible as waiting
        s.recompute();
        return s;
    }
    TodoItem task(const QString& title)
    {
        for (const TodoItem& t : TodoParser::parseAll(m_store->rawTodoLines()))
            if (t.title == title)
                return t;
        for (const TodoItem& t : TodoParser::proposals(m_store->rawTodoLines()))
            if (t.title == title)
                return t;
        ADD_FAILURE() << "no task " << title.toStdString();
        return {};
    }
    // The open task of that title, as the plan shows it.
    TodoItem openOne(const QString& title)
    {
        for (const TodoItem& t : TodoParser::parse(m_store->rawTodoLines()))
            if (t.title == title)
                return t;
        ADD_FAILURE() << "no open task " << title.toStdString();
        return {};
    }
    // Every open task of that title, top first.
    QList<TodoItem> openAll(const QString& title)
    {
        QList<TodoItem> out;
        for (const TodoItem& t : TodoParser::parse(m_store->rawTodoLines()))
            if (t.title == title)
                out.append(t);
        return out;
    }
    // The id a planned list gives the task of that title.
    QUuid idOf(const QList<TodoItem>& list, const QString& title)
    {
        for (const TodoItem& t : list)
            if (t.title == title)
                return t.id;
        ADD_FAILURE() << "not planned: " << title.toStdString();
        return {};
    }
    QUuid todayId(const QString& title) { return idOf(m_store->queue().today, title); }
    std::string todos() const { return get("todos.md").toStdString(); }
    std::string done() const { return get("done.md").toStdString(); }
    std::string pendingCommit() { return m_store->git().pendingMessage().toStdString(); }
    std::string notice() const { return m_store->vaultNotice().value_or(QString()).toStdString(); }
};

inline const std::string notFound = "couldn't find that task in your lists — the line may have been edited or removed";
inline const std::string cannotTell =
    "couldn't tell which of your tasks that was — the list changed meanwhile, nothing was written";
inline const std::string batchChanged = "some of those tasks changed meanwhile — nothing was written, look them over and retry";

} // namespace corvantis::test
