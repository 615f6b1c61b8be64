#pragma once

#include "vault/TodoItem.h"

#include <QList>
#include <QWidget>

class QScrollArea;

namespace corvantis {

class ScheduleStore;
class TechButton;

// "Still carrying": the open tasks rolled over from day to day without being done, each with
// "Move to Ideas" and "Keep". Draws nothing while there is no such task.
class StaleSweepView : public QWidget {
    Q_OBJECT
public:
    explicit StaleSweepView(ScheduleStore& store, QWidget* parent = nullptr);

    // "moved 9 times, never started" / "moved once, never sized".
    static QString carriedLine(const TodoItem& task);

    const QList<TodoItem>& candidates() const { return m_candidates; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QList<TechButton*> moveButtons() const { return m_move; }
    QList<TechButton*> keepButtons() const { return m_keep; }
    // A deck that scrolls as one (the Today screen's) keeps every row in the card and scrolls them
    // itself; on its own the card scrolls more than two rows in a fixed height.
    void setDeckScrolls(bool deckScrolls);

private:
    void refresh();
    void rebuild();

    ScheduleStore& m_store;
    QList<TodoItem> m_candidates;
    QWidget* m_panel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QList<TechButton*> m_move;
    QList<TechButton*> m_keep;
    bool m_deckScrolls = false;
};

} // namespace corvantis
