#pragma once

#include "vault/TodoItem.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace corvantis {

class ScheduleStore;
class TaskCard;

// A column of task cards that follows the plan: a task that stays keeps its card (and the card
// its state, such as being expanded), new tasks get cards, and cards of tasks that left are taken
// away once the event that removed them has finished with them.
class CardList : public QWidget {
    Q_OBJECT
public:
    CardList(ScheduleStore& store, bool compact, int spacing, QWidget* parent = nullptr);

    void setItems(const QList<TodoItem>& items);
    const QList<TodoItem>& items() const { return m_items; }
    QList<TaskCard*> cards() const { return m_cards; }
    TaskCard* cardFor(const QUuid& id) const;

    // Runs for every card the list creates, so the host can give it drag and drop.
    void setCardSetup(std::function<void(TaskCard*)> setup);
    // The widgets Tab visits, card by card from the top.
    QList<QWidget*> focusOrder() const;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    ScheduleStore& m_store;
    bool m_compact;
    QVBoxLayout* m_column;
    QList<TodoItem> m_items;
    QList<TaskCard*> m_cards;
    std::function<void(TaskCard*)> m_setup;
};

} // namespace corvantis
