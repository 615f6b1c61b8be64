#pragma once

#include "ui/task/TaskServices.h"

namespace corvantis {

class CollabService;

// The task card's hand-off over the co-worker service: the linked co-workers as the card's
// menu lists them, and one task sent as the person's own hand-off. The card guards against a
// second choice while a send is out and removes the task once the service took it.
//
// The app makes one beside its co-worker service and puts it in the task views' TaskServices.
class CollabTaskHandoff : public TaskHandoff {
    Q_OBJECT
public:
    explicit CollabTaskHandoff(CollabService& collab, QObject* parent = nullptr);

    QList<HandoffPeer> peers() const override;
    void send(const TodoItem& task, const HandoffPeer& peer, std::function<void(bool)> done) override;

private:
    CollabService& m_collab;
};

} // namespace corvantis
