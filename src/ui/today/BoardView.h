#pragma once

#include "store/ScheduleStore.h"
#include "ui/today/TaskDrops.h"
#include "vault/DeckFilter.h"

#include <QList>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace corvantis {

class CardList;
class DotMatrixText;
class DropMark;
class FoldBox;
class StencilLabel;
class TaskCardView;

// One column of the board: a header with the title, the count and the time total, the tasks as
// full-size cards in a scrolling lane, an empty state, and for Today the tasks done today folded
// under a toggle. Tasks dragged from another column land here; dragged within it they reorder.
class BoardColumnView : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title;
        QList<TodoItem> items;
        ScheduleStore::Section section = ScheduleStore::Section::today;
        std::optional<QString> subtitle;
        QString emptyText;
        std::optional<QString> emptyHint;
        std::optional<QList<TodoItem>> completed;
    };

    BoardColumnView(ScheduleStore& store, Config config, QWidget* parent = nullptr);
    void update(Config config);

    const Config& config() const { return m_config; }
    bool showCompleted() const { return m_showCompleted; }
    bool dropTargeted() const { return m_dropTargeted; }
    void setDropTargeted(bool targeted);
    CardList* list() const { return m_list; }
    CardList* completedList() const { return m_completedList; }
    FoldBox* completedRows() const { return m_completedRows; }
    QAbstractButton* completedToggle() const { return m_completedToggle; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The outline shown while a drag hovers, and the mark of where the task would land.
    QWidget* dropOutline() const { return m_outline; }
    DropMark* dropMark() const { return m_mark; }
    QString countText() const;
    QString subtitleText() const;
    QString emptyText() const;
    QString emptyHint() const;
    // The height at which the column shows every card (and the Done today fold as it stands)
    // without scrolling.
    int wholeHeight() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void setUpCard(TaskCardView* card);
    // The mark for a drag over a card, or over the column's free space.
    void markDrop(const QWidget* card, const TaskDrops::Outcome& outcome);
    void markColumn(const TaskDrops::Outcome& outcome);
    // Why a drop or a keyboard move aimed here moved nothing, told at the card it was aimed at.
    void tellRefusal(const QWidget* card, const QString& reason);

    ScheduleStore& m_store;
    Config m_config;
    bool m_showCompleted = false;
    bool m_dropTargeted = false;
    StencilLabel* m_title;
    DotMatrixText* m_count;
    StencilLabel* m_subtitle;
    QScrollArea* m_scroll;
    QWidget* m_empty;
    StencilLabel* m_emptyText;
    StencilLabel* m_emptyHint;
    CardList* m_list;
    QWidget* m_completedBox;
    QAbstractButton* m_completedToggle;
    DotMatrixText* m_completedCount;
    StencilLabel* m_completedFold;
    CardList* m_completedList;
    FoldBox* m_completedRows;
    QWidget* m_outline;
    DropMark* m_mark;
};

// The day's plan as three columns side by side: Today, Tomorrow and Backlog, narrowed to one
// project when the Today screen's filter says so.
class BoardView : public QWidget {
    Q_OBJECT
public:
    BoardView(ScheduleStore& store, std::optional<DeckFilter::Selection> selection, QWidget* parent = nullptr);

    void setSelection(std::optional<DeckFilter::Selection> selection);
    const std::optional<DeckFilter::Selection>& selection() const { return m_selection; }
    BoardColumnView* column(ScheduleStore::Section section) const;
    // Rebuilds the columns from the store's plan.
    void refresh();
    // The height at which every column shows all its cards.
    int wholeHeight() const;

signals:
    // A column's cards changed their height (a card made, grown, folded open): wholeHeight() may
    // be another now.
    void contentResized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScheduleStore& m_store;
    std::optional<DeckFilter::Selection> m_selection;
    QList<BoardColumnView*> m_columns;
};

} // namespace corvantis
