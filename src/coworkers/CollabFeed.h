#pragma once

#include "coworkers/CollabWire.h"
#include "coworkers/HandoffRecords.h"

#include <QList>
#include <QString>

// Folds pages of the service's hand-off feed into the inbox, the outbox and the feed cursor.
// A pure function over values.
namespace corvantis::CollabFeed {

struct Snapshot {
    QList<InboxItem> inbox;   // newest first
    QList<OutboxItem> outbox; // newest first
    qint64 cursor = 0;        // the highest row seq applied so far
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Applies the rows lowest seq first (stably). Every row raises the cursor, also one that is
// skipped: a status word this version does not know, a row that concerns neither side of the
// person, or a row about a known hand-off from someone else than the item's own co-worker (an
// id reused by another sender never touches the person's item). A row about a known hand-off
// moves its status forward only; a new hand-off goes to the front of its list. `unreadableSeqs`
// are the positions of rows that could not be read at all; they only raise the cursor.
Snapshot apply(const QList<HandoffRow>& rows, const QString& myUserId, Snapshot snapshot,
               const QList<qint64>& unreadableSeqs = {});

} // namespace corvantis::CollabFeed
