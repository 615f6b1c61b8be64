/*
 * Adapts the co-worker service to the task card's hand-off: it passes on the service's list
 * changes, offers the linked co-workers as id and name, and sends a task to the one picked.
 */
#include "ui/coworker/CollabTaskHandoff.h"

#include "coworkers/CollabService.h"
#include "store/CollabBridge.h"

namespace corvantis {

CollabTaskHandoff::CollabTaskHandoff(CollabService& collab, QObject* parent) : TaskHandoff(parent), m_collab(collab)
{
    connect(&collab, &CollabService::peersChanged, this, &TaskHandoff::peersChanged);
}

QList<HandoffPeer> CollabTaskHandoff::peers() const
{
    QList<HandoffPeer> out;
    for (const PeerAccount& p : m_collab.peers())
        out.append(HandoffPeer{p.id, p.name});
    return out;
}

void CollabTaskHandoff::send(const TodoItem& task, const HandoffPeer& peer, std::function<void(bool)> done)
{
    // The co-worker as the service lists it now; one unlinked since the menu opened gets nothing.
    for (const PeerAccount& p : m_collab.peers()) {
        if (p.id == peer.id) {
            m_collab.send(CollabBridge::sharedTask(task), p, TaskOrigin::human, std::move(done));
            return;
        }
    }
    // The caller may pass no callback; when it does pass one, it hears of the miss before send()
    // returns.
    if (done)
        done(false);
}

} // namespace corvantis
