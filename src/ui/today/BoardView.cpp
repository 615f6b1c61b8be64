/*
 * Builds the three-column board from the store's plan and turns drags and keyboard moves into
 * changes of that plan. BoardView::refresh() makes one Config per section and hands it to the
 * column's update(), which copies it into the labels, the card list and the Done today fold. In
 * the other direction, a column passes its current section and items to TaskDrops, which either
 * acts on the store or reports a refusal to show on the drop mark. Changes in the store come back
 * as three signals that run BoardView::refresh() again, so the columns are not edited in place
 * after a drop. The order of the columns in the list matters, since they are looked up by
 * position.
 */
#include "ui/today/BoardView.h"

#include "ui/task/DayDots.h"
#include "records/DurationParser.h"
#include "ui/controls/PressableButton.h"
#include "ui/design/Casing.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"
#include "ui/kit/DragAutoScroll.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/design/FoldBox.h"
#include "ui/design/FadePresence.h"
#include "ui/task/TaskCardView.h"
#include "ui/today/CardList.h"
#include "ui/today/DayReadings.h"
#include "ui/today/DropMark.h"
#include "ui/today/LaneCopy.h"
#include "ui/today/TaskDrops.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QGraphicsEffect>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace corvantis {

namespace {

// tellRefusal() and markColumn() write this same 10 out as a number, so that their mark is as wide
// as the cards. Change them together.
constexpr int kBodyInset = 10;
// Kept below kBodyInset: with 8 points of fade and 10 of inset, the first card stands clear of the
// fade while the lane is scrolled to its top.
constexpr int kFadeTop = 8;
constexpr int kFadeBottom = 22;

// The column's outline while a drag hovers it; it never takes a click.
class LaneOutline : public QWidget {
public:
    explicit LaneOutline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(0.7);
        // Half the pen's width of 1.5, so the stroke falls inside the widget and is not cut at its
        // edge: in a lane 300 wide the path runs from 0.75 to 299.25 and the stroke covers 0 to
        // 300.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(QBrush(OV::burn().resolve(r, ViewEnvironment::isDarkFor(this))), 1.5));
        p.drawPath(SurfacePainter::outline(r, 18));
    }
};

// The room under a lane's cards. A stretch takes at most a layout's limit of 524,287 points, and
// a layout given more room than its items can take centres them. Beside a Backlog of tens of
// thousands of cards the page makes every lane millions of points tall: Today's few cards stood
// over a million points down its lane, out of sight. This room takes all a widget can have.
class LaneRoom : public QSpacerItem {
public:
    LaneRoom() : QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding) {}
    // Only the height is raised. QWIDGETSIZE_MAX is 16,777,215, about 32 times the 524,287 a
    // layout gives a stretch.
    QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, QWIDGETSIZE_MAX}; }
};

// A button whose look comes from the labels laid out inside it: it paints no face of its own and
// takes its size from its layout. Without a layout the hint is an invalid size, which layouts read
// as no preference.
class DisclosureButton : public PressableButton {
public:
    explicit DisclosureButton(QWidget* parent) : PressableButton(parent) {}
    QSize sizeHint() const override { return layout() ? layout()->totalSizeHint() : QSize(); }

protected:
    void paintFace(QPainter&, bool) override {}
};

} // namespace

// The argument is moved into m_config before the body runs, so the body reads m_config and not the
// parameter.
BoardColumnView::BoardColumnView(ScheduleStore& store, Config config, QWidget* parent)
    : QWidget(parent), m_store(store), m_config(std::move(config))
{
    // Cards take drops through the handlers set in setUpCard(); this lets the column itself take
    // one on the space around them.
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(14, 12, 14, 4);
    header->setSpacing(10);
    m_title = new StencilLabel(m_config.title, 12, QFont::DemiBold, OV::bone(), this);
    m_count = new DotMatrixText(QString(), DayDots::small(), DotInk::solid(OV::smoke()), std::nullopt, false, 1, this);
    m_subtitle = new StencilLabel(QString(), 11, QFont::Normal, OV::smoke(), this);
    m_subtitle->setFont(Typeface::monospaced(11));
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_subtitle, 0, Qt::AlignVCenter);
    // wholeHeight() finds the header again as item 0 of this layout, so it has to stay the first
    // thing added.
    column->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A hidden bar still keeps its range and value: the lane scrolls without it, and the fade
    // below listens to its rangeChanged.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body follows the viewport's width and is stretched to at least its height; the spare
    // height goes to the LaneRoom at the end of the stack.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    // A task dragged to the lane's edge scrolls it, so a card scrolled away still takes the drop.
    DragAutoScroll::attach(m_scroll);
    auto* body = new QWidget(m_scroll);
    auto* stack = new QVBoxLayout(body);
    // At the lane's foot the cards end clear of its fading edge: scrolled to the end, the last one
    // is read whole, not faded under the edge.
    stack->setContentsMargins(kBodyInset, kBodyInset, kBodyInset, std::max(kBodyInset, kFadeBottom));
    stack->setSpacing(10);

    auto* empty = new BezelPanel(std::nullopt, OV::carbon(), false, body);
    m_empty = empty;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(12, 12, 12, 12);
    emptyColumn->setSpacing(4);
    m_emptyText = new StencilLabel(QString(), 10, QFont::Medium, OV::smoke(), empty);
    m_emptyHint = new StencilLabel(QString(), 9, QFont::Medium, OV::whisper(), empty);
    m_emptyHint->setWordWrap(true);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addWidget(m_emptyHint);
    stack->addWidget(empty);

    // The 10 is the gap between cards, and markDrop() and tellRefusal() place their line by it.
    m_list = new CardList(store, false, 10, body);
    // CardList makes cards as they come near the view and runs this on each new one, so a card
    // made late is wired like the first. The Done today list gets no such setup, so its cards are
    // not wired for moves here.
    m_list->setCardSetup([this](TaskCardView* card) { setUpCard(card); });
    stack->addWidget(m_list);

    m_completedBox = new QWidget(body);
    auto* done = new QVBoxLayout(m_completedBox);
    done->setContentsMargins(0, 0, 0, 0);
    done->setSpacing(8);
    auto* toggle = new DisclosureButton(m_completedBox);
    m_completedToggle = toggle;
    auto* toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 6, 0, 0);
    toggleRow->setSpacing(8);
    auto* doneTitle = new StencilLabel(QStringLiteral("Done today"), 10, QFont::DemiBold, OV::smoke(), toggle);
    m_completedCount = new DotMatrixText(QString(), DayDots::small(), DotInk::burnInk(), std::nullopt, false, 1, toggle);
    m_completedFold = new StencilLabel(QStringLiteral("show"), 9, QFont::Medium, OV::whisper(), toggle);
    for (QWidget* w : {static_cast<QWidget*>(doneTitle), static_cast<QWidget*>(m_completedCount)})
        toggleRow->addWidget(w, 0, Qt::AlignVCenter);
    toggleRow->addStretch(1);
    toggleRow->addWidget(m_completedFold, 0, Qt::AlignVCenter);
    // The labels let the mouse through, so a press anywhere on the row reaches the button. This
    // has to run after the labels are made, since it goes over the children present now.
    for (QWidget* w : toggle->findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The Config stays the same here, so refresh() changes the wording and the fold, while m_list
    // returns at once on equal items.
    connect(toggle, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tick();
        m_showCompleted = !m_showCompleted;
        refresh();
    });
    done->addWidget(toggle);
    m_completedList = new CardList(store, true, 10);
    // The tasks done today unfold and fold on the glide spring; folded, their cards go once the
    // fold rests.
    m_completedRows = new FoldBox(m_completedList, Motion::glide(), false, {}, m_completedBox);
    // The fold may be open again by the time it settles; the check keeps the cards in that case.
    connect(m_completedRows, &FoldBox::settled, this, [this] {
        if (!m_completedRows->isOpen())
            m_completedList->setItems({});
    });
    done->addWidget(m_completedRows);
    stack->addWidget(m_completedBox);
    stack->addSpacerItem(new LaneRoom);
    // addSpacerItem() takes no stretch, so it is set by index on the item just added. As the one
    // item with a stretch, the room takes the surplus height and the cards stay at the top.
    stack->setStretch(stack->count() - 1, 1);

    m_scroll->setWidget(body);
    // Has to follow setWidget(), which turns the widget's background fill on.
    body->setAutoFillBackground(false); // the lane shows through
    applySoftScrollEdges(m_scroll->viewport(), kFadeTop, kFadeBottom);
    // Only a lane that scrolls fades its edges. One that shows all its cards (the page scrolling
    // around it) has nothing beyond them, and its fade would draw the whole lane, as tall as its
    // cards, through an offscreen picture on every frame.
    if (QGraphicsEffect* fade = m_scroll->viewport()->graphicsEffect()) {
        // The bar's maximum is the content's height less the viewport's: 900 points of cards in a
        // view of 600 give 300 and turn the fade on, while cards that fit give 0 and turn it off.
        // With the effect as the connection's context, the connection ends when the effect is
        // destroyed.
        fade->setEnabled(false);
        connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, fade,
                [fade](int, int max) { fade->setEnabled(max > 0); });
    }
    column->addWidget(m_scroll, 1);

    applyLaneClip(this);
    Surface::apply(this, SurfaceRole::lane);
    // The outline and the mark stand outside the layout, so resizeEvent() gives them the column's
    // size. Made after the scroll area, they are stacked above it.
    m_outline = new LaneOutline(this);
    m_outline->hide();
    // setDropTargeted() fetches this again through FadePresence::of(), so it is attached before a
    // drag can arrive.
    FadePresence::attach(m_outline, Motion::crisp());
    m_mark = new DropMark(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Comes last because it writes to the labels, lists and fold made above.
    refresh();
}

// Runs once for a card when it is made. The handlers read m_config when they are called rather
// than keeping a copy, so after update() they work with the new items without being set again.
// With commit false the drop handler only asks and marks; with commit true it carries the drop
// out.
void BoardColumnView::setUpCard(TaskCardView* card)
{
    card->setDraggable(true);
    card->setDropHandler([this, card](const QMimeData* data, bool commit) {
        // A committed drop can change the plan and so remove this very card, which CardList hides
        // and deletes later. The guarded pointer lets tellRefusal() notice and fall back to the
        // column's top.
        const QPointer<TaskCardView> aimed(card);
        const TaskDrops::Outcome outcome =
            TaskDrops::dropOnCard(m_store, data, card->item(), m_config.section, m_config.items, commit);
        if (!commit)
            markDrop(card, outcome);
        else if (outcome.refusal)
            tellRefusal(aimed, *outcome.refusal);
        return outcome.accepted;
    });
    // While a drag is over a card, the card reports the hover and the column lights its outline
    // from here.
    card->setDropHover([this](bool hovering) {
        setDropTargeted(hovering);
        if (!hovering)
            m_mark->clear();
    });
    connect(card, &TaskCardView::moveRequested, this, [this, card](TaskCardView::Move move) {
        const QPointer<TaskCardView> moved(card);
        if (const auto why = TaskDrops::keyboardMove(m_store, card->item(), move, m_config.section, m_config.items))
            tellRefusal(moved, *why);
    });
}

void BoardColumnView::tellRefusal(const QWidget* card, const QString& reason)
{
    // On the card the drop was aimed at while it still stands; on the column's top when the plan
    // took it away meanwhile.
    if (card && card->isVisible() && isAncestorOf(card)) {
        // mapTo() needs this column to be an ancestor of the card, which the condition above has
        // made sure of.
        const QRect at(card->mapTo(this, QPoint(0, 0)), card->size());
        m_mark->tell(at, at.top() - 5, reason);
        return;
    }
    // The scroll area is a direct child, so its geometry is already in the column's coordinates.
    // The line goes 5 points down, the middle of the inset above the first card.
    const QRect body = m_scroll->geometry();
    m_mark->tell(body.adjusted(10, 0, -10, 0), body.top() + 5, reason);
}

// This name hides QWidget::update(), so asking a column for a repaint has to be written as
// QWidget::update().
void BoardColumnView::update(Config config)
{
    m_config = std::move(config);
    refresh();
}

int BoardColumnView::wholeHeight() const
{
    QWidget* body = m_scroll->widget();
    QLayout* header = layout()->itemAt(0)->layout();
    // Before the first layout the viewport may have no width; 1 keeps the question to the layout
    // valid.
    const int width = std::max(1, m_scroll->viewport()->width());
    QLayout* stack = body->layout();
    // The card list's height depends on its width, so the stack is asked at the viewport's width.
    // Its margins are counted in, and the LaneRoom adds nothing because its hint is 0; otherwise
    // the answer would grow with the lane.
    const int content = stack->hasHeightForWidth() ? stack->totalHeightForWidth(width) : stack->totalSizeHint().height();
    return header->totalSizeHint().height() + content;
}

QString BoardColumnView::countText() const
{
    return m_count->text();
}

QString BoardColumnView::subtitleText() const
{
    // isVisibleTo() tells whether the label would show once the column does, so the answer holds
    // before the window is on screen. The two readings of the empty state below rely on the same.
    return m_subtitle->isVisibleTo(this) ? m_subtitle->text() : QString();
}

QString BoardColumnView::emptyText() const
{
    return m_empty->isVisibleTo(this) ? m_emptyText->text() : QString();
}

QString BoardColumnView::emptyHint() const
{
    return m_empty->isVisibleTo(this) && m_emptyHint->isVisibleTo(this) ? m_emptyHint->text() : QString();
}

void BoardColumnView::refresh()
{
    m_title->setText(Casing::sentence(m_config.title));
    m_count->setText(QString::number(m_config.items.size()));
    m_subtitle->setVisible(m_config.subtitle.has_value());
    m_subtitle->setText(m_config.subtitle.value_or(QString()));
    const bool empty = m_config.items.isEmpty();
    m_empty->setVisible(empty);
    m_emptyText->setText(Casing::sentence(m_config.emptyText));
    m_emptyHint->setVisible(m_config.emptyHint.has_value());
    m_emptyHint->setText(Casing::sentence(m_config.emptyHint.value_or(QString())));
    // Shown before it gets its items, because CardList glides its cards only while it is visible.
    // An empty column still passes its empty list on, so the old cards go.
    m_list->setVisible(!empty);
    m_list->setItems(m_config.items);
    // Both a missing list and an empty one count as nothing done; the lines that read the list
    // stay behind this check.
    const bool hasDone = m_config.completed && !m_config.completed->isEmpty();
    m_completedBox->setVisible(hasDone);
    if (hasDone) {
        m_completedCount->setText(QString::number(m_config.completed->size()));
        m_completedFold->setText(m_showCompleted ? QStringLiteral("Hide") : QStringLiteral("Show"));
        m_completedToggle->setAccessibleName(QStringLiteral("Done today, %1, %2")
                                                 .arg(m_config.completed->size())
                                                 .arg(m_showCompleted ? QStringLiteral("hide") : QStringLiteral("show")));
    }
    // m_showCompleted outlives an empty list: when the last done task goes the fold shuts, and it
    // opens again with the next one if it was open before.
    const bool open = hasDone && m_showCompleted;
    // Shutting, the cards stay until the fold rests; a fold already shut holds none.
    if (open)
        m_completedList->setItems(*m_config.completed);
    else if (m_completedRows->isHidden())
        m_completedList->setItems({});
    // After the items are set, so the fold opens on cards the list already knows.
    m_completedRows->setOpen(open);
}

void BoardColumnView::setDropTargeted(bool targeted)
{
    // Cards and the column's own drag events both call this, often with the same value; only a
    // change starts the fade.
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    m_outline->raise();
    FadePresence::of(m_outline)->setShown(targeted);
}

void BoardColumnView::markDrop(const QWidget* card, const TaskDrops::Outcome& outcome)
{
    // An accepted hover can still carry a refusal, and then it is marked with its reason. The mark
    // is cleared when the drop is not accepted, or when it has neither a side of the card to show
    // nor a reason.
    if (!outcome.accepted || (outcome.lands == TaskDrops::Outcome::Lands::anywhere && !outcome.refusal)) {
        m_mark->clear();
        return;
    }
    // The cards stand 10 points apart: the line lies in the middle of the gap it would fill.
    const QRect at(card->mapTo(this, QPoint(0, 0)), card->size());
    // QRect::bottom() is the last row inside, hence 6 below and 5 above. A card at 100 with height
    // 60 has its bottom at 159, so the line below lies at 165, in the gap from 160 to 169; the
    // line above lies at 95, in the gap from 90 to 99.
    const int y = outcome.lands == TaskDrops::Outcome::Lands::below ? at.bottom() + 6 : at.top() - 5;
    m_mark->mark(at, y, outcome.refusal);
}

void BoardColumnView::markColumn(const TaskDrops::Outcome& outcome)
{
    // A drop on free space that would simply be taken gets no line; the outline says enough.
    if (!outcome.refusal) {
        m_mark->clear();
        return;
    }
    const QRect body = m_scroll->geometry();
    m_mark->mark(body.adjusted(10, 0, -10, 0), body.top() + 5, outcome.refusal);
}

void BoardColumnView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_outline->setGeometry(rect());
    m_mark->setGeometry(rect());
}

void BoardColumnView::dragEnterEvent(QDragEnterEvent* event)
{
    // Any task may hover the column (the outline says where it would land); only a task from
    // another column is taken on its free space.
    if (!TaskDrops::draggedId(event->mimeData()))
        return;
    setDropTargeted(true);
    markColumn(TaskDrops::dropOnList(m_store, event->mimeData(), m_config.section, m_config.items, false));
    // Accepted even when the drop would be refused: a widget that ignores the enter gets no move
    // or leave events, and the outline lit above would stay on.
    event->acceptProposedAction();
}

void BoardColumnView::dragMoveEvent(QDragMoveEvent* event)
{
    const TaskDrops::Outcome outcome =
        TaskDrops::dropOnList(m_store, event->mimeData(), m_config.section, m_config.items, false);
    markColumn(outcome);
    if (outcome.accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void BoardColumnView::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropTargeted(false);
    m_mark->clear();
}

void BoardColumnView::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the hover is ended here. The mark is cleared before
    // the commit, so a refusal told afterwards stays.
    setDropTargeted(false);
    m_mark->clear();
    const TaskDrops::Outcome outcome =
        TaskDrops::dropOnList(m_store, event->mimeData(), m_config.section, m_config.items, true);
    if (outcome.refusal)
        tellRefusal(nullptr, *outcome.refusal);
    if (outcome.accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

BoardView::BoardView(ScheduleStore& store, std::optional<DeckFilter::Selection> selection, QWidget* parent)
    : QWidget(parent), m_store(store), m_selection(std::move(selection))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // This order fixes the positions in m_columns: refresh() fills 0, 1 and 2 as Today, Tomorrow
    // and Backlog, and column() uses the section's integer value as the index.
    for (ScheduleStore::Section section :
         {ScheduleStore::Section::today, ScheduleStore::Section::tomorrow, ScheduleStore::Section::backlog}) {
        BoardColumnView::Config config;
        config.section = section;
        auto* column = new BoardColumnView(store, config, this);
        row->addWidget(column, 1);
        m_columns << column;
        // The body gets a LayoutRequest when something inside it changes its size, and
        // eventFilter() passes that on as contentResized().
        column->scrollArea()->widget()->installEventFilter(this);
    }
    connect(&store, &ScheduleStore::queueChanged, this, &BoardView::refresh);
    // Today's time total is worked out with the store's context, so a new context can change it
    // while the tasks stay the same.
    connect(&store, &ScheduleStore::contextChanged, this, &BoardView::refresh);
    connect(&store, &ScheduleStore::completedTodayCountChanged, this, &BoardView::refresh);
    refresh();
}

int BoardView::wholeHeight() const
{
    int tallest = 0;
    for (const BoardColumnView* column : m_columns)
        tallest = std::max(tallest, column->wholeHeight());
    return tallest;
}

bool BoardView::eventFilter(QObject* watched, QEvent* event)
{
    // The event is reported but not consumed, so the body still handles it.
    if (event->type() == QEvent::LayoutRequest)
        emit contentResized();
    return QWidget::eventFilter(watched, event);
}

BoardColumnView* BoardView::column(ScheduleStore::Section section) const
{
    // value() gives null for a position outside the list, where operator[] would fail.
    return m_columns.value(int(section));
}

void BoardView::setSelection(std::optional<DeckFilter::Selection> selection)
{
    if (selection == m_selection)
        return;
    m_selection = std::move(selection);
    refresh();
}

void BoardView::refresh()
{
    const DayQueue& queue = m_store.queue();
    const bool filtered = m_selection.has_value();
    auto filter = [this](const QList<TodoItem>& tasks) { return DeckFilter::apply(tasks, m_selection); };
    // The time totals are worked out over the whole queue, not the filtered items, so under a
    // filter they are left out: a header with 2 tasks would otherwise show the time of the full
    // day.
    auto unfiltered = [filtered](std::optional<QString> text) { return filtered ? std::nullopt : text; };
    const QString forProject = QStringLiteral("nothing here for this project");

    BoardColumnView::Config today;
    today.title = QStringLiteral("Today");
    today.section = ScheduleStore::Section::today;
    today.items = filter(queue.today);
    // Set for Today alone, even when empty; the other two leave it unset and so show no Done today
    // section.
    today.completed = filter(queue.completedToday);
    today.subtitle = unfiltered(queue.today.isEmpty()
                                    ? std::nullopt
                                    : std::optional<QString>(DurationParser::format(
                                          DayReadings::calibratedMinutes(queue.today, m_store.context()))));
    const bool closed = m_store.todayStatus() == Scheduler::Today::closed;
    // The filter is asked first: an empty lane under a filter may still have tasks of other
    // projects, so neither "day closed" nor "clear" is said of it.
    today.emptyText = filtered ? forProject : closed ? QStringLiteral("day closed") : QStringLiteral("clear");
    today.emptyHint = filtered ? QStringLiteral("clear the filter to see the rest of the day")
                      : closed ? QStringLiteral("what's left waits in tomorrow and the backlog")
                               : QStringLiteral("add one below, or drag one over from backlog");

    BoardColumnView::Config tomorrow;
    tomorrow.title = QStringLiteral("Tomorrow");
    tomorrow.section = ScheduleStore::Section::tomorrow;
    tomorrow.items = filter(queue.tomorrow);
    tomorrow.subtitle = unfiltered(queue.tomorrow.isEmpty() ? std::nullopt
                                                             : std::optional<QString>(DurationParser::format(
                                                                   DayReadings::rawMinutes(queue.tomorrow))));
    tomorrow.emptyText = filtered ? forProject : QStringLiteral("tomorrow is open");
    // Left unset under a filter, which hides the hint line.
    if (!filtered)
        tomorrow.emptyHint = QStringLiteral("drag anything here for tomorrow");

    BoardColumnView::Config backlog;
    backlog.title = QStringLiteral("Backlog");
    backlog.section = ScheduleStore::Section::backlog;
    backlog.items = filter(queue.backlog);
    backlog.subtitle = unfiltered(LaneCopy::backlog(m_store));
    backlog.emptyText = filtered ? forProject : QStringLiteral("backlog is empty");
    if (!filtered)
        backlog.emptyHint = QStringLiteral("park anything that isn't today here");

    // A column whose items are the same as before keeps its cards as they are, because
    // CardList::setItems() returns early on an equal list.
    m_columns[0]->update(today);
    m_columns[1]->update(tomorrow);
    m_columns[2]->update(backlog);
}

} // namespace corvantis
