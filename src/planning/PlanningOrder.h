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

// How a list of tasks was carried from the one before it: its first `head` and last `tail`
// tasks are that list's, in the same order (the tail's lines moved alike), and the tasks
// between them are new.
struct CarriedTasks {
    qsizetype before = 0; // the tasks the list before held
    qsizetype head = 0;
    qsizetype tail = 0;
};
// sortedOrder(tasks, context), made from `previous`, that of the list `tasks` was carried from
// under the same project priorities: the kept tasks stay in their order and each new one is
// placed among them by its key (equal keys by their places in the list, as the stable sort
// has them). The kept tasks' keys must compare as before: the same lines, the tail's moved by
// as many lines each, and the new tasks' lines between the head's and the tail's. Nothing when
// `carried` does not fit the two lists.
std::optional<QList<qsizetype>> carriedOrder(const QList<qsizetype>& previous, const CarriedTasks& carried,
                                             const QList<TodoItem>& tasks, const MemoryContext& context);

} // namespace corvantis::Scheduler::detail
