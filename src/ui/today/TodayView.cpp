#include "ui/today/TodayView.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/DragAutoScroll.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/design/FadePresence.h"
#include "ui/task/SheetHost.h"
#include "ui/task/TaskAccessibility.h"
#include "ui/task/TaskEditorSheet.h"
#include "ui/task/VaultNoticeView.h"
#include "ui/today/AddTaskView.h"
#include "ui/today/BoardView.h"
#include "ui/today/FaultPanel.h"
#include "ui/today/ProjectFilter.h"
#include "ui/today/StaleSweepView.h"
#include "ui/today/StorePalette.h"
#include "ui/today/TodayHeader.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace corvantis {

namespace TodayParts {
namespace {
struct Registry {
    QHash<int, Factory> cards;
    Factory quickAdd;
    SheetFactory closeOut;
};
Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

void setCard(Card card, Factory factory)
{
    registry().cards.insert(int(card), std::move(factory));
}

void setQuickAdd(Factory factory)
{
    registry().quickAdd = std::move(factory);
}

void setCloseOut(SheetFactory factory)
{
    registry().closeOut = std::move(factory);
}

void reset()
{
    registry() = {};
}
} // namespace TodayParts

namespace {

constexpr double kSummarySeconds = 4;
constexpr int kEditorWaitMs = 1000;
constexpr int kSideInset = 24;
constexpr int kMinimumBoard = 320;
// The deck's own insets over and under the board, with a little air.
constexpr int kBoardInsets = 24;

// The deck's scrolled content. Its least height is what it takes at the width it has: the scroll
// area sizes it no lower than its minimum, and the layout's own minimum counts every wrapped
// text at its narrowest, where it grows tall, which left room empty under the board.
class DeckContent : public QWidget {
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override
    {
        QSize least = QWidget::minimumSizeHint();
        if (layout() && layout()->hasHeightForWidth() && width() > 0)
            least.setHeight(layout()->totalHeightForWidth(width()));
        return least;
    }
};

QWidget* partOrNothing(TodayParts::Card card, ScheduleStore& store, QWidget* parent)
{
    const auto& factory = TodayParts::registry().cards.value(int(card));
    return factory ? factory(store, parent) : nullptr;
}

} // namespace

TodayView::TodayView(ScheduleStore& store, const TaskServices& services, std::optional<TodoItem> editing,
                     QWidget* parent)
    : QWidget(parent), m_store(store), m_storeAlive(&store), m_debugEditing(std::move(editing))
{
    setObjectName(QStringLiteral("todayView"));
    installTaskAccessibility();
    TaskServices::put(this, services);
    StorePalette::apply(this, store);
    m_postflight = DebugLaunch::isPresent(QStringLiteral("-cv-postflight"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(12);
    m_header = new TodayHeader(store, this);
    auto* headerRow = new QHBoxLayout();
    headerRow->setContentsMargins(kSideInset, 0, kSideInset, 0);
    headerRow->addWidget(m_header);
    column->addLayout(headerRow);

    m_faultBox = new QWidget(this);
    auto* fault = new QVBoxLayout(m_faultBox);
    fault->setContentsMargins(kSideInset, 0, kSideInset, 0);
    fault->setSpacing(8);
    m_faultNotice = new VaultNoticeView(store, m_faultBox);
    fault->addWidget(m_faultNotice);
    m_fault = new FaultPanel(store, store.errorMessage().value_or(QString()), false, m_faultBox);
    fault->addWidget(m_fault);
    fault->addStretch(1);
    column->addWidget(m_faultBox, 1);

    m_deckBox = buildDeck();
    column->addWidget(m_deckBox, 1);

    connect(&store, &ScheduleStore::errorMessageChanged, this, &TodayView::refreshFault);
    connect(&store, &ScheduleStore::lastGoAroundChanged, this, &TodayView::goAroundChanged);
    connect(&store, &ScheduleStore::doneLogChanged, this, &TodayView::refreshBottomBar);
    connect(&store, &ScheduleStore::nowChanged, this, &TodayView::refreshBottomBar);
    // Every read pass says anew whether today still takes a re-plan (past midnight it does again).
    connect(&store, &ScheduleStore::queueChanged, this, &TodayView::refreshBottomBar);
    StorePalette::follow(this, store);
    refreshFault();
    refreshBottomBar();
}

TodayView::~TodayView()
{
    // The summary's wait ends with the screen, and so does the summary (when the store is still
    // there: the app may take it down first).
    if (m_summaryWait.isActive() && m_storeAlive)
        m_store.setLastGoAround(std::nullopt);
}

QWidget* TodayView::buildDeck()
{
    auto* deck = new QWidget(this);
    auto* column = new QVBoxLayout(deck);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scroll = new QScrollArea(deck);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    applyThinScrollIndicator(m_scroll->verticalScrollBar());
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    // A task dragged to the page's edge scrolls it, so a column scrolled away still takes it.
    DragAutoScroll::attach(m_scroll);

    auto* content = new DeckContent(m_scroll);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(kSideInset, 4, kSideInset, 12);
    stack->setSpacing(0);

    m_aboveBoard = new QWidget(content);
    auto* cards = new QVBoxLayout(m_aboveBoard);
    cards->setContentsMargins(0, 0, 0, 12);
    cards->setSpacing(12);
    // The context cards, always all in place; each takes no room while it has nothing to say.
    if (QWidget* w = partOrNothing(TodayParts::Card::agentWitness, m_store, m_aboveBoard))
        cards->addWidget(w);
    m_notice = new VaultNoticeView(m_store, m_aboveBoard);
    cards->addWidget(m_notice);
    for (TodayParts::Card card : {TodayParts::Card::preflight, TodayParts::Card::briefing, TodayParts::Card::proposals}) {
        if (QWidget* w = partOrNothing(card, m_store, m_aboveBoard))
            cards->addWidget(w);
    }
    m_stale = new StaleSweepView(m_store, m_aboveBoard);
    // The page is the one scroll: the card's rows scroll with it, not inside it.
    m_stale->setDeckScrolls(true);
    cards->addWidget(m_stale);
    m_filter = new ProjectFilter(m_store, m_aboveBoard);
    cards->addWidget(m_filter);
    m_aboveBoard->installEventFilter(this);
    stack->addWidget(m_aboveBoard);

    m_board = new BoardView(m_store, m_filter->selection(), content);
    stack->addWidget(m_board);
    connect(m_board, &BoardView::contentResized, this, &TodayView::refreshBoardHeight);
    stack->addStretch(1);
    connect(m_filter, &ProjectFilter::selectionChanged, this, [this] { m_board->setSelection(m_filter->selection()); });

    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // the window's scenery shows through
    column->addWidget(m_scroll, 1);
    column->addWidget(buildBottomBar());
    return deck;
}

QWidget* TodayView::buildBottomBar()
{
    auto* holder = new QWidget(this);
    auto* inset = new QHBoxLayout(holder);
    inset->setContentsMargins(kSideInset, 8, kSideInset, 0);
    m_bar = new QWidget(holder);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignBottom);
    const auto& quickAdd = TodayParts::registry().quickAdd;
    QWidget* add = quickAdd ? quickAdd(m_store, m_bar) : new AddTaskView(m_store, false, m_bar);
    if (add)
        row->addWidget(add, 1, Qt::AlignBottom);
    else
        row->addStretch(1);
    m_summary = new InkLabel(QString(), OV::smoke(), m_bar);
    m_summary->setFont(Typeface::system(StencilLabel::pointSize(9), QFont::Medium));
    m_summary->setFixedHeight(30);
    m_summary->setAlignment(Qt::AlignVCenter);
    m_summary->hide();
    // The summary fades in and out; on its way out it keeps its counts.
    FadePresence::attach(m_summary, Motion::crisp());
    row->addWidget(m_summary, 0, Qt::AlignBottom);
    m_replan = new TechButton(QStringLiteral("Replan"), TechButton::Tone::primary, true, false, m_bar);
    connect(m_replan, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        m_store.goAround();
    });
    row->addWidget(m_replan, 0, Qt::AlignBottom);
    m_closeDay = new TechButton(QStringLiteral("Close the day"), TechButton::Tone::secondary, true, false, m_bar);
    m_closeDay->setToolTip(QStringLiteral("End of day: decide what happens to each leftover, then close out"));
    connect(m_closeDay, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        closeTheDay();
    });
    row->addWidget(m_closeDay, 0, Qt::AlignBottom);
    m_dayClosed = new QWidget(m_bar);
    auto* closed = new QHBoxLayout(m_dayClosed);
    closed->setContentsMargins(8, 0, 8, 0);
    closed->setSpacing(6);
    auto* pip = new GlyphPip(true, DotInk::solid(OV::smoke()), 4, m_dayClosed);
    pip->setFixedSize(8, 8);
    closed->addWidget(pip, 0, Qt::AlignVCenter);
    closed->addWidget(new StencilLabel(QStringLiteral("day closed"), 9, QFont::Medium, OV::whisper(), m_dayClosed), 0,
                      Qt::AlignVCenter);
    m_dayClosed->setFixedHeight(30);
    m_dayClosed->setAccessibleName(QStringLiteral("Day closed"));
    row->addWidget(m_dayClosed, 0, Qt::AlignBottom);
    Surface::apply(m_bar, SurfaceRole::bar);
    inset->addWidget(m_bar);
    return holder;
}


bool TodayView::showsFault() const
{
    return m_store.errorMessage().has_value();
}

void TodayView::refreshFault()
{
    const bool fault = showsFault();
    m_fault->setMessage(m_store.errorMessage().value_or(QString()));
    m_faultBox->setVisible(fault);
    m_deckBox->setVisible(!fault);
    if (!fault && isVisible())
        m_filter->reconcile();
}

void TodayView::refreshBottomBar()
{
    const auto day = m_store.todayDoneDay();
    const bool closed = day && day->closed.has_value();
    m_closeDay->setVisible(!closed);
    m_dayClosed->setVisible(closed);
    // A closed day takes nothing more: the re-plan is off and says why.
    const std::optional<QString> refusal = m_store.goAroundRefusal();
    m_replan->setEnabled(!refusal);
    m_replan->setToolTip(refusal.value_or(
        QStringLiteral("Repack what's left of today from now; divert the rest to tomorrow (Ctrl+Alt+G)")));
}

int TodayView::boardHeight() const
{
    return m_board->height();
}

void TodayView::refreshBoardHeight()
{
    // The board fills the viewport under the cards and the filter, and its columns scroll on
    // their own while the page stands still. Where that would leave it under 320 points the page
    // scrolls instead, as one: the board is then at least 320 high and tall enough for every
    // column to show all its cards. A column scrolling inside the scrolling page cut its cards
    // at both ends while room stayed empty under the board.
    const int viewport = m_scroll->viewport()->height();
    QLayout* cards = m_aboveBoard->layout();
    const int width = m_aboveBoard->width();
    const int above = cards->hasHeightForWidth() && width > 0 ? cards->totalHeightForWidth(width)
                                                               : m_aboveBoard->sizeHint().height();
    const int fill = viewport - above - kBoardInsets;
    const int height = fill >= kMinimumBoard ? fill : std::max(kMinimumBoard, m_board->wholeHeight());
    if (m_board->height() != height || m_board->minimumHeight() != height)
        m_board->setFixedHeight(height);
}

bool TodayView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        || (watched == m_aboveBoard && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)))
        refreshBoardHeight();
    return QWidget::eventFilter(watched, event);
}

void TodayView::goAroundChanged()
{
    const auto& summary = m_store.lastGoAround();
    FadePresence::of(m_summary)->setShown(summary.has_value());
    if (!summary)
        return;
    m_summary->setText(QStringLiteral("%1 kept \u00B7 %2 diverted").arg(summary->kept).arg(summary->diverted));
    // Every summary shows for four seconds from its own arrival; a new one replaces the wait.
    if (isVisible())
        m_summaryWait.start(kSummarySeconds, [this] { m_store.setLastGoAround(std::nullopt); });
}

void TodayView::closeTheDay()
{
    if (m_closeOut)
        return;
    const auto& factory = TodayParts::registry().closeOut;
    if (!factory)
        return;
    QPointer<TodayView> self(this);
    QWidget* sheet = factory(m_store, [self] {
        if (self && self->m_closeOut)
            self->m_closeOut->dismiss();
    });
    if (!sheet)
        return;
    ProjectPalette::put(sheet, ProjectPalette::of(this));
    // At the sheet's own size, which follows its rows; the sheet asks again when they change.
    const QSize size = sheet->sizeHint();
    m_closeOut = SheetHost::present(this, sheet, size.isValid() ? size : QSize(560, 640));
}

void TodayView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!showsFault())
        m_filter->reconcile();
    refreshBoardHeight();
    if (m_store.lastGoAround() && !m_summaryWait.isActive())
        goAroundChanged();
    if (m_postflight) {
        m_postflight = false;
        QTimer::singleShot(0, this, &TodayView::closeTheDay);
    }
    if (m_debugEditing) {
        const TodoItem task = *m_debugEditing;
        m_debugEditing.reset();
        QTimer::singleShot(0, this, [this, task] {
            if (!m_editor)
                m_editor = TaskEditorSheet::present(m_store, task, this);
        });
    }
    if (DebugLaunch::isPresent(QStringLiteral("-cv-editor"))) {
        QPointer<TodayView> self(this);
        QTimer::singleShot(kEditorWaitMs, this, [this] {
            if (m_editor || m_store.queue().today.isEmpty())
                return;
            m_editor = TaskEditorSheet::present(m_store, m_store.queue().today.first(), this);
        });
    }
}

void TodayView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The summary's wait lives only while the screen is on screen; cut short, it still clears.
    if (m_summaryWait.isActive()) {
        m_summaryWait.stop();
        m_store.setLastGoAround(std::nullopt);
    }
}

} // namespace corvantis
