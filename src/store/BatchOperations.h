#pragma once

#include "ledger/Op.h"
#include "vault/TodoItem.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace corvantis {

class ScheduleStore;
class WritePath;

// Many tasks of todos.md changed in one write with one batch id, so the index records the whole
// change as one batch and one git commit follows: the re-plan of the rest of today, which
// defers what no longer fits, and the close-out of the day, which applies the person's choice
// to every task still open on today's list and logs the close in done.md.
class BatchOperations {
public:
    struct GoAroundSummary {
        int kept = 0;
        int diverted = 0;
        friend bool operator==(const GoAroundSummary&, const GoAroundSummary&) = default;
    };
    enum class EndOfDayChoice { tomorrow, backlog, scrap };
    // One row of the end-of-day sheet: the task as the sheet read it, and what to do with it.
    struct EndOfDayDecision {
        TodoItem task;
        EndOfDayChoice choice = EndOfDayChoice::tomorrow;
    };

    BatchOperations(ScheduleStore& store, WritePath& write);

    // Why the rest of today can't be re-planned now, in words for the person; nothing when it
    // can. A closed day takes nothing more until the date changes, so there is nothing to
    // re-pack; an unreadable todos.md gives nothing to re-pack from.
    std::optional<QString> goAroundRefusal() const;
    // Re-plans the rest of today on the file as it is now and defers what no longer fits. The
    // summary counts what the re-plan did: none when it was refused (goAroundRefusal()) or its
    // write was (the notice says why), and nothing is written then.
    bool goAround();
    static QString closedDayRefusal();
    static QString unreadableRefusal();

    // Closes the day: each task as the sheet read it goes to tomorrow, to the end of the list or
    // out (with a "scrapped" line in today's log), then the "closed" line is logged. Every task
    // must still stand where the sheet read it, unchanged, and done.md must be able to take the
    // log lines; otherwise nothing is written, the notice says why and the answer is false, so
    // the sheet stays open. Tasks the sheet did not show (added meanwhile) are left alone.
    bool closeDayAsShown(const QList<EndOfDayDecision>& decisions);
    // The same with the choices keyed by task id over today's list as the store holds it, a
    // task without a choice going to tomorrow. An id no longer on today's list means its line
    // changed since the sheet read it (an agent started it, say): the close is refused.
    bool closeDay(const QHash<QUuid, EndOfDayChoice>& decisions);

    // Edits the lines of every task, bottom of the file first, and writes them at once; true when
    // written or when nothing needed writing. Each task must stand where it was read (a batch
    // never searches); a task that moved or changed, two tasks on one line, or a file changed
    // underneath refuses the whole batch.
    bool mutateMany(const QList<TodoItem>& items,
                    const std::function<std::vector<Intent>(TodoItem&, QStringList&)>& edit);

    static QString changedNotice();

private:
    // The lines a batch will write and the intents that say so; none when nothing changes.
    struct Prepared {
        std::optional<QStringList> lines;
        std::vector<Intent> intents;
    };
    // Adopts the file, finds every task where it was read and edits the lines; nothing (with
    // the notice set) when the batch is refused.
    std::optional<Prepared> prepare(const QList<TodoItem>& items,
                                    const std::function<std::vector<Intent>(TodoItem&, QStringList&)>& edit);
    bool write(const Prepared& batch);

    ScheduleStore& m_store;
    WritePath& m_write;
};

} // namespace corvantis
