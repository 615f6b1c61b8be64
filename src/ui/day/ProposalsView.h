#pragma once

#include "vault/TodoItem.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace corvantis {

class DotMatrixText;
class ScheduleStore;
class StencilLabel;
class TechButton;

// The card on which the person settles what agents asked of the list: proposed tasks to accept or
// reject, and tasks an agent asked to remove, to remove or keep. Each button hands the store the
// row's task as the card read it; the card then shows the store's fresh lists.
class ProposalsView : public QWidget {
    Q_OBJECT
public:
    explicit ProposalsView(ScheduleStore& store, QWidget* parent = nullptr);
    // Shows these proposals in place of the store's lists, without removal rows.
    ProposalsView(ScheduleStore& store, QList<TodoItem> items, QWidget* parent = nullptr);

    int count() const;
    QString attribution() const;
    // The rows' buttons in order, for keyboard and tests.
    QList<TechButton*> buttons() const;
    bool scrolls() const;
    // A deck that scrolls as one (the panel's, the Today screen's) keeps every row in the card and
    // scrolls them itself: a list scrolling inside the scrolling deck hid rows and their buttons
    // behind two scrolls. On its own the card scrolls more than two rows in a fixed height.
    void setDeckScrolls(bool deckScrolls);

    static QString removalQuestion(const TodoItem& task);
    static QString attributionOf(const QList<TodoItem>& proposals, const QList<TodoItem>& removals);

private:
    void refresh();
    // More than two rows scroll inside a fixed height; fewer stand in the card at their own.
    void place(bool scrolling);
    QList<TodoItem> proposalList() const;
    QList<TodoItem> removalList() const;
    QWidget* row(const TodoItem& task, bool removal, QWidget* parent);

    ScheduleStore& m_store;
    std::optional<QList<TodoItem>> m_items;
    DotMatrixText* m_count;
    StencilLabel* m_attribution;
    QVBoxLayout* m_direct;
    QScrollArea* m_scroll;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
    QList<QPointer<TechButton>> m_buttons;
    bool m_deckScrolls = false;
};

} // namespace corvantis
