#pragma once

#include "ui/design/ChromePieces.h"
#include "ui/kit/Animator.h"
#include "ui/task/CardChips.h"
#include "ui/task/TaskEditorSheet.h"
#include "vault/TodoItem.h"

#include <QList>
#include <QPointer>
#include <QPoint>
#include <functional>
#include <optional>

class QAbstractButton;
class QMenu;
class QMimeData;
class QVBoxLayout;

namespace corvantis {

class AttachmentGalleryView;
class CardReadout;
class FoldBox;
class ScheduleStore;
class StepButton;
class TechButton;
class WrappedText;

// One task of the plan as a card, and the place where a task is acted on: ticked off with a short
// clear sequence, reopened, expanded to its notes, steps and attachments, stepped through, timed,
// copied, handed to a co-worker, edited in the editor sheet and deleted. The card never edits the
// task itself: every action hands the store the task exactly as the card shows it, and the list
// that holds the card gives it the next plan's copy.
//
// Hosts (the board's columns, the panel's sections, the close-out sheet) set the drag and drop
// hooks they need; a card without them is neither dragged nor dropped on.
class TaskCardView : public BezelPanel {
    Q_OBJECT
public:
    TaskCardView(ScheduleStore& store, const TodoItem& item, bool compact, QWidget* parent = nullptr);
    ~TaskCardView() override;

    const TodoItem& item() const { return m_item; }
    // The next plan's copy of the same task (or of the task the host now shows here).
    void setItem(const TodoItem& item);
    bool isCompact() const { return m_compact; }
    // The most lines of its title a card shows, the last cut with an ellipsis: two on a folded
    // compact card, twelve on any other.
    static int mostTitleLines(bool compact, bool expanded);

    // State the tests and hosts read.
    bool isExpanded() const { return m_expanded; }
    // The area that unfolds below the main row with the notes, steps and attachments; nullptr
    // until the card was first opened.
    FoldBox* detailArea() const { return m_detailBox; }
    bool isClearing() const { return m_clearing; }
    bool isVanished() const { return m_vanished; }
    bool isHovering() const { return m_hovering; }
    bool justCopied() const { return m_justCopied; }
    bool hasDetail() const;
    bool edgeAccent() const;
    double shownOpacity() const;
    QList<CardChip> chips() const { return m_chips; }

    // The actions.
    void clear();
    void toggleExpand();
    void toggleTimer();
    void copyTask();
    void openEditor();
    void openAttachments();
    void deleteTask();
    void handOff(int peerIndex);
    // The context menu as it would open now.
    QMenu* buildContextMenu(QWidget* parent);

    // The text Copy puts on the clipboard: the title, then each note line, one per line.
    static QString copyText(const TodoItem& task);

    // Parts, for tests and hosts.
    QAbstractButton* tickButton() const { return m_tick; }
    QAbstractButton* titleButton() const { return m_titleButton; }
    QAbstractButton* timerControl() const { return m_timerControl; }
    QAbstractButton* copyControl() const { return m_copyControl; }
    QAbstractButton* editControl() const { return m_editControl; }
    QWidget* hoverControls() const { return m_controls; }
    TechButton* editButton() const { return m_editButton; }
    QList<StepButton*> stepButtons() const { return m_stepButtons; }
    WrappedText* titleText() const { return m_title; }
    CardReadout* readout() const { return m_readout; }
    AttachmentGalleryView* gallery() const { return m_gallery; }
    TaskEditorSheet* editor() const { return m_editor; }

    // Drag and drop, set by the host. A drag carries the task's id as plain text.
    static QString dragText(const TodoItem& task);
    void setDraggable(bool draggable);
    // Asked on every drag over the card (commit false) and on the drop (commit true); true when
    // the drop is taken.
    using DropHandler = std::function<bool(const QMimeData* data, bool commit)>;
    void setDropHandler(DropHandler handler);
    // Told whether a drag hovers the card.
    void setDropHover(std::function<void(bool)> hover);

    // The keyboard's way to move a card: Alt with an arrow.
    enum class Move { up, down, left, right };

signals:
    void moveRequested(TaskCardView::Move move);
    void dragStarted();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMainRow(QVBoxLayout* column);
    void refresh();
    void refreshTick();
    void refreshTitle();
    void refreshChips();
    void refreshControls();
    void refreshFade();
    void placeTrail();
    void setExpanded(bool expanded);
    void rebuildDetail();
    void setHovering(bool hovering);
    void pointerHover(bool hovering);
    void startDrag();
    void applyLaunchArguments();

    ScheduleStore& m_store;
    TodoItem m_item;
    bool m_compact;

    // View state.
    bool m_expanded = false;
    bool m_justCopied = false;
    bool m_hovering = false;
    std::optional<bool> m_latchedHover;
    std::optional<double> m_clearFill;
    bool m_clearing = false;
    bool m_vanished = false;
    bool m_launchApplied = false;
    QPointer<TaskEditorSheet> m_editor;
    Animator m_fill;
    Animator m_vanish; // 0 resting, 1 faded out

    // Parts.
    QAbstractButton* m_tick = nullptr;
    QAbstractButton* m_titleButton = nullptr;
    WrappedText* m_title = nullptr;
    QWidget* m_chipHolder = nullptr;
    QList<CardChip> m_chips;
    QDateTime m_chipsNow;
    QWidget* m_slot = nullptr;
    QWidget* m_trail = nullptr;
    CardReadout* m_readout = nullptr;
    QWidget* m_controls = nullptr;
    QAbstractButton* m_timerControl = nullptr;
    QAbstractButton* m_copyControl = nullptr;
    QAbstractButton* m_editControl = nullptr;
    QWidget* m_detail = nullptr;
    FoldBox* m_detailBox = nullptr;
    QList<StepButton*> m_stepButtons;
    AttachmentGalleryView* m_gallery = nullptr;
    TechButton* m_editButton = nullptr;
    QStringList m_detailNotes;
    QList<Attachment> m_detailAttachments;
    bool m_detailCompleted = false;

    // Drag and drop.
    bool m_draggable = false;
    std::optional<QPoint> m_pressAt;
    DropHandler m_drop;
    bool m_dropOffered = false;
    std::function<void(bool)> m_dropHover;
};

} // namespace corvantis
