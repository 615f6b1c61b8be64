#include "ui/day/ScheduleView.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/day/BriefingCardView.h"
#include "ui/day/DayCardKit.h"
#include "ui/day/NowCardView.h"
#include "ui/day/PostflightView.h"
#include "ui/day/PreflightCardView.h"
#include "ui/day/ProposalsView.h"
#include "ui/day/ScheduleContentView.h"
#include "ui/design/InkLabel.h"
#include "ui/design/FoldBox.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/Surface.h"
#include "ui/kit/DragAutoScroll.h"
#include "ui/task/SheetHost.h"
#include "ui/task/TaskAccessibility.h"
#include "ui/task/VaultNoticeView.h"
#include "ui/today/AddTaskView.h"
#include "ui/today/FaultPanel.h"
#include "ui/today/StorePalette.h"
#include "util/Clock.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace corvantis {

namespace {

constexpr double kSummarySeconds = 4;
constexpr int kFade = ScheduleView::deckFade;

// The deck's scroll area, whose last 22 points fade out above quick add.
class FadingScrollArea : public QScrollArea {
public:
    explicit FadingScrollArea(QWidget* parent) : QScrollArea(parent)
    {
        m_fade = new QGraphicsOpacityEffect(this);
        m_fade->setOpacity(1);
        viewport()->setGraphicsEffect(m_fade);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        const int h = std::max(1, viewport()->height());
        QLinearGradient mask(0, 0, 0, h);
        mask.setColorAt(0, Qt::black);
        mask.setColorAt(std::clamp(double(h - kFade) / h, 0.0, 1.0), Qt::black);
        mask.setColorAt(1, Qt::transparent);
        m_fade->setOpacityMask(mask);
    }

private:
    QGraphicsOpacityEffect* m_fade;
};

} // namespace

ScheduleView::ScheduleView(ScheduleStore& store, std::function<void()> openMainWindow, QWidget* parent)
    : QWidget(parent), m_store(store), m_storeAlive(&store), m_openMainWindow(std::move(openMainWindow))
{
    setObjectName(QStringLiteral("schedulePanel"));
    installTaskAccessibility();
    setFixedWidth(panelWidth);
    resize(panelWidth, panelHeight);
    Surface::apply(this, SurfaceRole::page);
    StorePalette::apply(this, store);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_faultBox = new QWidget(this);
    auto* fault = new QVBoxLayout(m_faultBox);
    fault->setContentsMargins(12, 12, 12, 0);
    fault->setSpacing(8);
    m_faultNotice = new VaultNoticeView(store, m_faultBox);
    fault->addWidget(m_faultNotice);
    m_fault = new FaultPanel(store, store.errorMessage().value_or(QString()), true, m_faultBox);
    fault->addWidget(m_fault);
    fault->addStretch(1);
    column->addWidget(m_faultBox, 1);

    m_deckBox = buildDeck();
    column->addWidget(m_deckBox, 1);
    m_bar = new QWidget(this);
    auto* barInset = new QVBoxLayout(m_bar);
    barInset->setContentsMargins(12, 0, 12, 10);
    barInset->addWidget(buildBottomBar());
    column->addWidget(m_bar);

    // The close button turns primary at 17:00; the store's clock ticks every minute.
    connect(&store, &ScheduleStore::nowChanged, this, &ScheduleView::refreshBar);
    connect(&store, &ScheduleStore::errorMessageChanged, this, &ScheduleView::refreshFault);
    connect(&store, &ScheduleStore::doneLogChanged, this, &ScheduleView::refreshBar);
    // Every read pass says anew whether today still takes a re-plan (past midnight it does again).
    connect(&store, &ScheduleStore::queueChanged, this, &ScheduleView::refreshBar);
    connect(&store, &ScheduleStore::lastGoAroundChanged, this, &ScheduleView::summaryChanged);
    StorePalette::follow(this, store);
    refreshFault();
    refreshBar();
}

ScheduleView::~ScheduleView()
{
    if (m_summaryWait.isActive() && m_storeAlive)
        m_store.setLastGoAround(std::nullopt);
}

QWidget* ScheduleView::buildDeck()
{
    auto* deck = new QWidget(this);
    auto* column = new QVBoxLayout(deck);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* content = new QWidget();
    m_deckContent = content;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* cards = new QVBoxLayout();
    cards->setContentsMargins(12, 12, 12, 6);
    cards->setSpacing(8);
    // Each card decides by itself whether it shows; the deck adds no condition of its own.
    m_now = new NowCardView(m_store, content);
    m_notice = new VaultNoticeView(m_store, content);
    m_preflight = new PreflightCardView(m_store, content);
    m_briefing = new BriefingCardView(m_store, true, content);
    m_proposals = new ProposalsView(m_store, content);
    // The deck is the panel's one scroll: the proposals' rows scroll with it, not inside it.
    m_proposals->setDeckScrolls(true);
    for (QWidget* card : {static_cast<QWidget*>(m_now), static_cast<QWidget*>(m_notice),
                          static_cast<QWidget*>(m_preflight), static_cast<QWidget*>(m_briefing),
                          static_cast<QWidget*>(m_proposals)})
        cards->addWidget(card);
    stack->addLayout(cards);
    m_list = new ScheduleContentView(m_store, content);
    stack->addWidget(m_list);
    stack->addStretch(1);
    // The end of the list scrolls clear of the fading edge: the last section is read whole.
    stack->addSpacing(kFade);

    m_scroll = new FadingScrollArea(deck);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A thin indicator while the deck holds more than shows: without it a crowded deck (a notice,
    // the morning card, proposals) read as a panel with no plan in it, its last card cut under
    // quick add, and nothing told the person that the plan lay below.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    DayCardKit::thinScrollBars(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(content);
    // The scroll area fills what it holds; the card's surface shows through instead.
    content->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    // A task dragged to the deck's edge scrolls it, so a place scrolled away still takes it.
    DragAutoScroll::attach(m_scroll);
    // A card coming or going, a section folding open: the panel may ask for another height.
    content->installEventFilter(this);

    auto* addOuter = new QWidget(deck);
    m_addBox = addOuter;
    auto* addInset = new QVBoxLayout(addOuter);
    addInset->setContentsMargins(12, 4, 12, 8);
    auto* addBar = new QWidget(addOuter);
    Surface::apply(addBar, SurfaceRole::bar);
    auto* addPad = new QVBoxLayout(addBar);
    addPad->setContentsMargins(8, 8, 8, 8);
    m_add = new AddTaskView(m_store, true, addBar);
    addPad->addWidget(m_add);
    addInset->addWidget(addBar);
    column->addWidget(addOuter);
    DayCardKit::thinScrollBars(static_cast<QScrollArea*>(m_add->detailArea()->content()));
    m_now->installEventFilter(this);
    m_add->installEventFilter(this);
    return deck;
}

void ScheduleView::fitComposer()
{
    // Composing must not push the now card's up next out of view: the deck keeps the card's
    // height (and its inset), the bottom bar and quick add's own row keep theirs, and the
    // composer's rows scroll within what remains.
    if (!m_bar)
        return;
    const int keep = m_now->isVisible() ? m_now->height() + 12 + kFade : 0;
    const int chrome = m_bar->sizeHint().height() + 4 + 8 + 8 + 8 + m_add->titleField()->sizeHint().height() + 12;
    m_add->setDetailRoom(std::max(96, height() - keep - chrome));
}

QSize ScheduleView::sizeHint() const
{
    if (!m_bar || !m_add)
        return {panelWidth, panelHeight};
    // Composing, the panel keeps its height: the composer's rows scroll in the room it has, and
    // the panel does not jump while the person types.
    if (m_add->isComposing() && m_heldHeight > 0)
        return {panelWidth, m_heldHeight};
    int wanted = panelHeight;
    if (!showsFault()) {
        const int chrome = m_bar->sizeHint().height() + m_addBox->sizeHint().height();
        const int deck = m_deckContent->hasHeightForWidth() ? m_deckContent->heightForWidth(panelWidth)
                                                            : m_deckContent->sizeHint().height();
        wanted = std::max(panelHeight, chrome + deck);
    }
    m_heldHeight = wanted;
    return {panelWidth, wanted};
}

bool ScheduleView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_now || watched == m_add) && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitComposer();
    // Quick add folding away after a task was added lets the panel follow the deck again.
    if ((watched == m_deckContent && event->type() == QEvent::LayoutRequest)
        || (watched == m_add && event->type() == QEvent::Resize))
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void ScheduleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitComposer();
}

QWidget* ScheduleView::buildBottomBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    // Replan and closing the day go together while the vault cannot be read.
    m_dayGroup = new QWidget(bar);
    auto* group = new QHBoxLayout(m_dayGroup);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    m_replan = new TechButton(QStringLiteral("Replan"), TechButton::Tone::secondary, true, true, m_dayGroup);
    m_replan->setAccessibleName(QStringLiteral("Replan"));
    connect(m_replan, &QAbstractButton::clicked, this, &ScheduleView::replan);
    group->addWidget(m_replan);
    m_closed = new StencilLabel(QStringLiteral("Day closed"), 9, QFont::Medium, OV::whisper(), m_dayGroup);
    m_closed->setFixedHeight(30);
    group->addWidget(m_closed);
    // One button per tone: before 17:00 closing is a quiet action, from 17:00 the day's next.
    for (bool primary : {false, true}) {
        auto* close = new TechButton(QStringLiteral("Close the day"),
                                     primary ? TechButton::Tone::primary : TechButton::Tone::secondary, true, true,
                                     m_dayGroup);
        close->setToolTip(QStringLiteral("End of day: decide what happens to each leftover, then close out"));
        close->setAccessibleName(QStringLiteral("Close the day"));
        connect(close, &QAbstractButton::clicked, this, [this] {
            Haptics::shared().tap();
            showCloseOut();
        });
        group->addWidget(close);
        (primary ? m_closePrimary : m_closeSecondary) = close;
    }
    row->addWidget(m_dayGroup);
    row->addStretch(1);

    m_ideas = new TechButton(QStringLiteral("Ideas"), TechButton::Tone::secondary, true, true, bar);
    m_ideas->setToolTip(QStringLiteral("Open Ideas"));
    m_ideas->setAccessibleName(QStringLiteral("Open Ideas"));
    connect(m_ideas, &QAbstractButton::clicked, this, [this] {
        m_store.setRoute(SidebarTab::ideas);
        if (m_openMainWindow)
            m_openMainWindow();
    });
    row->addWidget(m_ideas);
    auto* window = new TechIconButton(QStringLiteral("\u2192"), bar);
    window->setToolTip(QStringLiteral("Open full window"));
    window->setAccessibleName(QStringLiteral("Open full window"));
    connect(window, &QAbstractButton::clicked, this, [this] {
        if (m_openMainWindow)
            m_openMainWindow();
    });
    m_window = window;
    row->addWidget(window);
    return bar;
}

bool ScheduleView::showsFault() const
{
    return m_store.errorMessage().has_value();
}

void ScheduleView::refreshFault()
{
    const bool fault = showsFault();
    m_fault->setMessage(m_store.errorMessage().value_or(QString()));
    m_faultBox->setVisible(fault);
    m_deckBox->setVisible(!fault);
    m_dayGroup->setVisible(!fault);
    updateGeometry();
}

bool ScheduleView::closeIsPrimary() const
{
    return Clock::current().now().toLocalTime().time().hour() >= 17;
}

bool ScheduleView::dayClosedShown() const
{
    return !m_closed->isHidden();
}

QAbstractButton* ScheduleView::closeDayButton() const
{
    if (dayClosedShown())
        return nullptr;
    return closeIsPrimary() ? m_closePrimary : m_closeSecondary;
}

void ScheduleView::refreshBar()
{
    const auto day = m_store.todayDoneDay();
    const bool closed = day && day->closed.has_value();
    const bool primary = closeIsPrimary();
    // A closed day takes nothing more: the re-plan is off and says why.
    const std::optional<QString> refusal = m_store.goAroundRefusal();
    m_replan->setEnabled(!refusal);
    m_replan->setToolTip(
        refusal.value_or(QStringLiteral("Repack what's left of today from now; divert the rest to tomorrow (⌃⌥G)")));
    m_closed->setVisible(closed);
    m_closeSecondary->setVisible(!closed && !primary);
    m_closePrimary->setVisible(!closed && primary);
}

QString ScheduleView::replanTitle() const
{
    const auto& s = m_store.lastGoAround();
    if (!s)
        return QStringLiteral("Replan");
    return QStringLiteral("%1 kept \u00B7 %2 diverted").arg(s->kept).arg(s->diverted);
}

void ScheduleView::replan()
{
    Haptics::shared().tap();
    m_store.goAround();
}

void ScheduleView::summaryChanged()
{
    m_replan->setTitle(replanTitle());
    // Each new summary shows for four seconds from its arrival; the same counts again change
    // nothing, so they do not prolong it.
    if (m_store.lastGoAround() && isVisible())
        m_summaryWait.start(kSummarySeconds, [this] { m_store.setLastGoAround(std::nullopt); });
    else if (!m_store.lastGoAround())
        m_summaryWait.stop();
}


PostflightView* ScheduleView::closeOutSheet() const
{
    return m_sheet && !m_sheet->isHidden() ? qobject_cast<PostflightView*>(m_sheet->sheet()) : nullptr;
}

void ScheduleView::showCloseOut()
{
    if (m_sheet)
        return;
    QPointer<ScheduleView> self(this);
    auto* sheet = new PostflightView(m_store, [self] {
        if (self && self->m_sheet)
            self->m_sheet->dismiss();
    });
    ProjectPalette::put(sheet, ProjectPalette::of(this));
    m_sheet = SheetHost::present(this, sheet, sheet->preferredSize());
    connect(m_sheet, &SheetHost::dismissed, this, &ScheduleView::refreshBar);
}

void ScheduleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The store starts once, whoever asks first.
    m_store.start();
    if (m_store.lastGoAround())
        m_summaryWait.start(kSummarySeconds, [this] { m_store.setLastGoAround(std::nullopt); });
    m_replan->setTitle(replanTitle());
    refreshBar();
}

void ScheduleView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A summary is cleared as soon as the panel goes away.
    if (m_summaryWait.isActive()) {
        m_summaryWait.stop();
        m_store.setLastGoAround(std::nullopt);
    }
}

} // namespace corvantis
