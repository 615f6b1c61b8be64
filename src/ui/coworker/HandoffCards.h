#pragma once

#include "ui/coworker/CollabCard.h"

#include <QHash>
#include <QPointer>

namespace corvantis {

class CollabService;
class TechButton;

// The hand-offs the person received, each with the answers its status allows: decline or
// accept while delivered (nothing while an answer is out), then mark done once it is on their
// list — or add it to the list again when accepting could not write todos.md.
class InboxCard : public CollabCard {
    Q_OBJECT
public:
    explicit InboxCard(CollabService& collab, QWidget* parent = nullptr);

    // The row of a hand-off, for tests and the screen's gallery.
    QWidget* row(const QUuid& id) const { return m_rows.value(id); }
    TechButton* button(const QUuid& id, const QString& title) const;

private:
    void rebuild();
    QWidget* makeRow(const InboxItem& item);

    CollabService& m_collab;
    QHash<QUuid, QPointer<QWidget>> m_rows;
};

// The hand-offs the person sent and where each stands.
class OutboxCard : public CollabCard {
    Q_OBJECT
public:
    explicit OutboxCard(CollabService& collab, QWidget* parent = nullptr);
    static QString subtitle(const OutboxItem& item);

private:
    void rebuild();

    CollabService& m_collab;
};

} // namespace corvantis
