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

    BatchOperations(ScheduleStore& store, WritePath& write);

    void goAround();
    void closeDay(const QHash<QUuid, EndOfDayChoice>& decisions);

    // Edits the lines of every task, bottom of the file first, and writes them at once; true when
    // written or when nothing needed writing. A file changed underneath refuses the whole batch.
    bool mutateMany(const QList<TodoItem>& items,
                    const std::function<std::vector<Intent>(TodoItem&, QStringList&)>& edit);

private:
    ScheduleStore& m_store;
    WritePath& m_write;
};

} // namespace corvantis
