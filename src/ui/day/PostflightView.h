#pragma once

#include "store/ScheduleStore.h"
#include "vault/TodoItem.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace corvantis {

class BezelPanel;
class ChipRow;
class Hint;
class InkLabel;
class SheetScaffold;
class VaultNoticeView;
class WrappedText;

// The end-of-day sheet: what the day produced, and for every task still planned for today a
// choice of Tomorrow, Backlog or Scrap. "Close the day" hands every row, as the sheet read it, to
// the store at once. Choices belong to the line a row was read from: when that line changes
// underneath, the choice is not moved onto another task — the store refuses the close, and the
// sheet stays open with its notice so the person can look again.
class PostflightView : public QWidget {
    Q_OBJECT
public:
    using Choice = ScheduleStore::EndOfDayChoice;

    PostflightView(ScheduleStore& store, std::function<void()> dismiss, QWidget* parent = nullptr);

    // The sheet's size for n rows of today's plan.
    static QSize sizeFor(int rows);
    QSize preferredSize() const;
    // The preferred size, so a presenter that knows the sheet only as a widget shows it so.
    QSize sizeHint() const override;

    // The rows shown, each with its choice.
    QList<TodoItem> rows() const { return m_shown; }
    Choice choiceOf(const TodoItem& task) const;
    void choose(const TodoItem& task, Choice choice);
    QList<ChipRow*> choiceRows() const;
    QString hintText() const;
    QStringList stampValues() const;
    QAbstractButton* closeDayButton() const { return m_commit; }
    QAbstractButton* closeButton() const;
    VaultNoticeView* notice() const { return m_notice; }

    // "Close the day": true when the store closed it and the sheet went away.
    bool closeDay();

signals:
    void dayClosed();

private:
    struct Decision {
        TodoItem asRead;
        Choice choice = Choice::tomorrow;
        bool twinless = true; // no other row read the same title when it was made
    };
    struct RowParts {
        TodoItem task;
        BezelPanel* panel = nullptr;
        ChipRow* chips = nullptr;
        Hint* scrapHint = nullptr;
    };

    void refresh();
    void rebuildRows();
    void restyle(RowParts& row);
    QWidget* leftoverRow(const TodoItem& task, QWidget* parent);
    const Decision* decisionFor(const TodoItem& shown) const;

    ScheduleStore& m_store;
    std::function<void()> m_dismiss;
    SheetScaffold* m_scaffold;
    VaultNoticeView* m_notice;
    QWidget* m_stamp;
    WrappedText* m_note;
    InkLabel* m_hint;
    QScrollArea* m_scroll;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_spacer;
    QAbstractButton* m_commit;
    QList<TodoItem> m_shown;
    QList<Decision> m_decisions;
    QList<RowParts> m_rows;
};

} // namespace corvantis
