#pragma once

#include "vault/MemoryContext.h"
#include "vault/TodoItem.h"

#include <QList>

// Shared by the day plan, the rest-of-day re-pack and the week projection: the planning order
// computed once per task, so sorting ten thousand tasks never looks up a project per compare.
namespace corvantis::Scheduler::detail {

struct PlanKey {
    qint64 deadline; // Julian day; no deadline counts as the most distant future
    qint64 priority;
    QString file;
    qsizetype lineIndex;
};

PlanKey planKey(const TodoItem& task, const MemoryContext& context);
bool keyLess(const PlanKey& a, const PlanKey& b);
// Indices of `tasks` in planning order (stable).
QList<qsizetype> sortedOrder(const QList<TodoItem>& tasks, const MemoryContext& context);

} // namespace corvantis::Scheduler::detail
