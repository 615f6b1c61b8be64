#pragma once

#include "ui/kit/WaitClock.h"
#include "ui/task/SheetHost.h"
#include "ui/task/TaskEditorSheet.h"
#include "ui/task/TaskServices.h"
#include "vault/TodoItem.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace corvantis {

class BoardView;
class FaultPanel;
class InkLabel;
class ProjectFilter;
class ScheduleStore;
class StaleSweepView;
class TechButton;
class TodayHeader;
class VaultNoticeView;

// The views of the day panel the Today screen embeds. The day panel registers them once; until it
// does, the context cards' places stay empty, quick add is this library's AddTaskView, and the
// close-the-day button has no sheet to open.
namespace TodayParts {
using Factory = std::function<QWidget*(ScheduleStore& store, QWidget* parent)>;
// The close-out sheet: built with a way to take itself away.
using SheetFactory = std::function<QWidget*(ScheduleStore& store, std::function<void()> dismiss)>;
enum class Card { agentWitness, preflight, briefing, proposals };
void setCard(Card card, Factory factory);
void setQuickAdd(Factory factory);
void setCloseOut(SheetFactory factory);
void reset();
} // namespace TodayParts

// The content of the main window's Today tab: the header band, then the deck (the context cards,
// the project filter and the three-column board) over the bottom bar with quick add, Replan and
// closing the day; while todos.md cannot be read, the vault notice and the fault panel instead.
// It reads everything from the store and changes the vault only through it.
class TodayView : public QWidget {
    Q_OBJECT
public:
    // `services` go into the environment of everything inside (the co-worker hand-off and the
    // home whose ~/scheduler holds the attachments); `editing` opens the editor on that task.
    TodayView(ScheduleStore& store, const TaskServices& services, std::optional<TodoItem> editing = std::nullopt,
              QWidget* parent = nullptr);
    ~TodayView() override;

    bool showsFault() const;
    TodayHeader* header() const { return m_header; }
    BoardView* board() const { return m_board; }
    ProjectFilter* filter() const { return m_filter; }
    VaultNoticeView* notice() const { return m_notice; }
    FaultPanel* faultPanel() const { return m_fault; }
    StaleSweepView* staleSweep() const { return m_stale; }
    QScrollArea* deck() const { return m_scroll; }
    QWidget* bottomBar() const { return m_bar; }
    TechButton* replanButton() const { return m_replan; }
    TechButton* closeDayButton() const { return m_closeDay; }
    QWidget* dayClosedMark() const { return m_dayClosed; }
    InkLabel* goAroundSummary() const { return m_summary; }
    TaskEditorSheet* editor() const { return m_editor; }
    int boardHeight() const;

    void closeTheDay();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildDeck();
    QWidget* buildBottomBar();
    void refreshFault();
    void refreshBottomBar();
    void refreshBoardHeight();
    void goAroundChanged();

    ScheduleStore& m_store;
    QPointer<ScheduleStore> m_storeAlive;
    std::optional<TodoItem> m_debugEditing;
    TodayHeader* m_header = nullptr;
    QWidget* m_faultBox = nullptr;
    VaultNoticeView* m_faultNotice = nullptr;
    FaultPanel* m_fault = nullptr;
    QWidget* m_deckBox = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_aboveBoard = nullptr;
    VaultNoticeView* m_notice = nullptr;
    StaleSweepView* m_stale = nullptr;
    ProjectFilter* m_filter = nullptr;
    BoardView* m_board = nullptr;
    QWidget* m_bar = nullptr;
    InkLabel* m_summary = nullptr;
    TechButton* m_replan = nullptr;
    TechButton* m_closeDay = nullptr;
    QWidget* m_dayClosed = nullptr;
    // The go-around summary's time on screen, on the screens' wait clock.
    WaitClock::Wait m_summaryWait{this};
    QPointer<TaskEditorSheet> m_editor;
    QPointer<SheetHost> m_closeOut;
    bool m_postflight = false;
};

} // namespace corvantis
