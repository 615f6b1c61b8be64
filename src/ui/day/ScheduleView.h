#pragma once

#include "ui/kit/WaitClock.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QScrollArea;

namespace corvantis {

class AddTaskView;
class BriefingCardView;
class FaultPanel;
class NowCardView;
class PostflightView;
class PreflightCardView;
class ProposalsView;
class ScheduleContentView;
class ScheduleStore;
class SheetHost;
class TechButton;
class VaultNoticeView;

// The content of the tray panel, 380 wide: a scrolling deck of day cards (now, vault notice,
// morning, briefing, proposals) with the schedule list, quick add under it, and a bottom bar with
// Replan, closing the day, Ideas and the main window. While the vault cannot be read the deck
// gives way to the vault notice and the fault panel. It holds no data: it reads the store and
// calls its operations, and starts the store when it first comes on screen.
// It stands 600 tall on its own; its size hint asks for the height at which the deck shows all its
// cards and the whole plan (never under 600), for the window around it to give where the screen
// has the room, and asks anew as cards and tasks come and go.
class ScheduleView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 380;
    static constexpr int panelHeight = 600;
    // The deck's last points fade out above quick add.
    static constexpr int deckFade = 22;

    // `openMainWindow` brings the main window up; empty while the app has no window opener.
    ScheduleView(ScheduleStore& store, std::function<void()> openMainWindow, QWidget* parent = nullptr);
    ~ScheduleView() override;

    // The height at which nothing in the deck needs scrolling, at least panelHeight; while a task
    // is composed, the height it had before.
    QSize sizeHint() const override;

    bool showsFault() const;
    QString replanTitle() const;
    // The close button's tone now: primary from 17:00.
    bool closeIsPrimary() const;
    bool dayClosedShown() const;

    TechButton* replanButton() const { return m_replan; }
    QAbstractButton* closeDayButton() const;
    TechButton* ideasButton() const { return m_ideas; }
    QAbstractButton* windowButton() const { return m_window; }
    QWidget* bottomBar() const { return m_bar; }
    QScrollArea* deck() const { return m_scroll; }
    NowCardView* nowCard() const { return m_now; }
    VaultNoticeView* notice() const { return m_notice; }
    PreflightCardView* morningCard() const { return m_preflight; }
    BriefingCardView* briefingCard() const { return m_briefing; }
    ProposalsView* proposalsCard() const { return m_proposals; }
    ScheduleContentView* list() const { return m_list; }
    AddTaskView* quickAdd() const { return m_add; }
    FaultPanel* faultPanel() const { return m_fault; }
    PostflightView* closeOutSheet() const;

    void replan();
    void showCloseOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildDeck();
    QWidget* buildBottomBar();
    void refreshFault();
    void refreshBar();
    void summaryChanged();
    // The composer's rows get what the panel has left once the deck keeps the now card whole.
    void fitComposer();

    ScheduleStore& m_store;
    QPointer<ScheduleStore> m_storeAlive;
    std::function<void()> m_openMainWindow;
    QWidget* m_faultBox = nullptr;
    VaultNoticeView* m_faultNotice = nullptr;
    FaultPanel* m_fault = nullptr;
    QWidget* m_deckBox = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_deckContent = nullptr;
    QWidget* m_addBox = nullptr;
    mutable int m_heldHeight = 0;
    NowCardView* m_now = nullptr;
    VaultNoticeView* m_notice = nullptr;
    PreflightCardView* m_preflight = nullptr;
    BriefingCardView* m_briefing = nullptr;
    ProposalsView* m_proposals = nullptr;
    ScheduleContentView* m_list = nullptr;
    AddTaskView* m_add = nullptr;
    QWidget* m_dayGroup = nullptr;
    TechButton* m_replan = nullptr;
    TechButton* m_closeSecondary = nullptr;
    TechButton* m_closePrimary = nullptr;
    QWidget* m_closed = nullptr;
    TechButton* m_ideas = nullptr;
    QAbstractButton* m_window = nullptr;
    QWidget* m_bar = nullptr;
    WaitClock::Wait m_summaryWait{this};
    QPointer<SheetHost> m_sheet;
};

} // namespace corvantis
