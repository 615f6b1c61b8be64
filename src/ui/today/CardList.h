#pragma once

#include "vault/TodoItem.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace corvantis {

class Animator;
class ScheduleStore;
class TaskCardView;

// A column of task cards that follows the plan. Cards are made as their rows come near the
// visible part of the scrolling areas around the list (a column's own, and the page's where the
// column shows all its cards and the page scrolls), so a backlog of hundreds costs little until
// it is scrolled through; rows not made yet hold an estimated height. What is in view changes as
// an area scrolls, and also as a viewport grows (the composer under the page folding away) or a
// piece above the list goes: the rows that come into view get their cards then. A task that stays
// keeps its card (and the card its state, such as being expanded), cards of tasks that left are
// taken away once the event that removed them is done with them.
class CardList : public QWidget {
    Q_OBJECT
public:
    // While one lives, the plan changes the person made (a drop, a move by keyboard) are shown as
    // moves: in every list on screen, the cards that stay glide from where they stood to their
    // new places on the glide spring, a card that joins fades in, and one that leaves fades out
    // where it stood. Changes made outside (the file edited elsewhere) still land at once.
    class Glide {
    public:
        Glide();
        ~Glide();
        Glide(const Glide&) = delete;
        Glide& operator=(const Glide&) = delete;
    };

    CardList(ScheduleStore& store, bool compact, int spacing, QWidget* parent = nullptr);

    void setItems(const QList<TodoItem>& items);
    const QList<TodoItem>& items() const { return m_items; }
    // The cards made so far, top to bottom.
    QList<TaskCardView*> cards() const;
    // The card of that task, made now when it was not yet; nullptr for a task not in the list.
    TaskCardView* cardFor(const QUuid& id);

    // Runs for every card the list creates, so the host can give it drag and drop.
    void setCardSetup(std::function<void(TaskCardView*)> setup);
    // The widgets Tab visits, card by card from the top (cards made so far).
    QList<QWidget*> focusOrder() const;
    // Whether that task's card is on its way to its place.
    bool isGliding(const QUuid& id) const { return m_glides.contains(id); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TaskCardView* build(int row);
    TaskCardView* make(int row);
    int estimate(const TodoItem& item, int width) const;
    void measure();
    void place();
    void fillVisible();
    // The scrolling areas the list stands in, the nearest first.
    QList<QScrollArea*> scrollAreas() const;
    int rowOf(const QUuid& id) const;
    bool glides() const;
    void glideFrom(const QHash<QUuid, int>& stood);
    int offsetOf(const QUuid& id) const;

    ScheduleStore& m_store;
    bool m_compact;
    int m_spacing;
    QList<TodoItem> m_items;
    QList<int> m_heights;
    QHash<QUuid, TaskCardView*> m_cards;
    // Cards on their way to their places: how far (points, down) from its place each is drawn.
    QHash<QUuid, Animator*> m_glides;
    mutable QHash<QUuid, double> m_advances; // title widths, which no width changes
    std::function<void(TaskCardView*)> m_setup;
    QList<QPointer<QScrollArea>> m_scrolls;
    int m_total = 0;
    bool m_placing = false;
};

} // namespace corvantis
