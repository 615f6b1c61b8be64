#pragma once

#include "vault/MemoryContext.h"
#include "vault/TodoItem.h"

#include <QHash>
#include <QList>
#include <optional>

// Shared by the day plan, the rest-of-day re-pack and the week projection: the planning order
// computed once per task, so sorting ten thousand tasks never looks up a project per compare.
namespace corvantis::Scheduler::detail {

// Keys live only while the tasks they were made from do, so the file is pointed to, not
// copied: ten thousand keys stay small and most compare no text at all.
struct PlanKey {
    qint64 deadline; // Julian day; no deadline counts as the most distant future
    qint64 priority;
    const QString* file; // the task's own file, or nullptr for none (the same as empty)
    qsizetype lineIndex;
};

PlanKey planKey(const TodoItem& task, const MemoryContext& context);
// The same with the task's effective priority already known.
PlanKey planKey(const TodoItem& task, qint64 priority);
bool keyLess(const PlanKey& a, const PlanKey& b);
// Effective minutes with the multiplier looked up once per project, not once per task.
class EffortScale {
public:
    explicit EffortScale(const MemoryContext& context) : m_context(context) {}
    double multiplier(const std::optional<QString>& project);
    qint64 minutes(const TodoItem& task);

private:
    const MemoryContext& m_context;
    QHash<QString, double> m_byProject;
    std::optional<double> m_noProject;
    struct Recent {
        QString text;
        double value = 1.0;
    };
    Recent m_recent[16];
    int m_recentCount = 0;
};

// Indices of `tasks` in planning order (stable).
QList<qsizetype> sortedOrder(const QList<TodoItem>& tasks, const MemoryContext& context);

} // namespace corvantis::Scheduler::detail
