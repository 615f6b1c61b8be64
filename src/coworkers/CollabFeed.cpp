/*
 * Turns rows of the hand-off feed into inbox and outbox items by folding them into a copy of the
 * snapshot, which is returned. The row's two user ids choose the list, and the hand-off id decides
 * whether an item is updated or created. Raising the cursor comes before any check that can skip a
 * row, so a skipped row is not asked for again.
 */
#include "coworkers/CollabFeed.h"

#include <algorithm>

namespace corvantis::CollabFeed {
namespace {

SharedTask taskOf(const HandoffRow& row)
{
    return SharedTask{row.id,
                      row.payload.title,
                      row.payload.project,
                      row.payload.effortMinutes,
                      row.payload.priority,
                      row.payload.note,
                      row.fromName};
}

// Any word other than "agent" counts as human, an unknown one included.
TaskOrigin originOf(const HandoffRow& row)
{
    return row.origin == QStringLiteral("agent") ? TaskOrigin::agent : TaskOrigin::human;
}

// The first item of the hand-off, when there is one: whether the row may touch it decides
// whether the row counts at all.
template <typename Item>
Item* findItem(QList<Item>& items, const QUuid& id)
{
    for (Item& item : items) {
        if (item.task.id == id)
            return &item;
    }
    return nullptr;
}

} // namespace

Snapshot apply(const QList<HandoffRow>& rows, const QString& myUserId, Snapshot snapshot,
               const QList<qint64>& unreadableSeqs)
{
    for (const qint64 seq : unreadableSeqs)
        snapshot.cursor = std::max(snapshot.cursor, seq);

    QList<HandoffRow> ordered = rows;
    // Stable, so rows with an equal seq keep their order in the page.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const HandoffRow& a, const HandoffRow& b) { return a.seq < b.seq; });

    for (const HandoffRow& row : ordered) {
        snapshot.cursor = std::max(snapshot.cursor, row.seq);
        const auto status = taskStatusFromWord(row.status);
        if (!status)
            continue;
        // The receiving side is tested first, so a row from the person to themselves lands in the
        // inbox alone.
        if (row.toUser == myUserId) {
            if (InboxItem* item = findItem(snapshot.inbox, row.id)) {
                if (item->fromUser == row.fromUser)
                    item->status = advanced(item->status, *status);
                continue;
            }
            // Prepending in ascending seq order keeps the newest first: rows 7 and 5 are applied
            // as 5, 7 and end as 7, 5. A hand-off first seen in a later status than delivered
            // starts as read.
            snapshot.inbox.prepend(InboxItem{taskOf(row), row.fromName.value_or(QStringLiteral("coworker")), *status,
                                             *status == TaskStatus::delivered, originOf(row), row.fromUser});
        } else if (row.fromUser == myUserId) {
            if (OutboxItem* item = findItem(snapshot.outbox, row.id)) {
                if (item->toUser == row.toUser)
                    item->status = advanced(item->status, *status);
                continue;
            }
            snapshot.outbox.prepend(OutboxItem{taskOf(row), row.toName.value_or(QStringLiteral("coworker")), *status,
                                               false, originOf(row), row.toUser});
        }
    }
    return snapshot;
}

} // namespace corvantis::CollabFeed
