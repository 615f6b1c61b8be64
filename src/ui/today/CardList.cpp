#include "ui/today/CardList.h"

#include "records/TaskSteps.h"
#include "ui/design/Transition.h"
#include "ui/design/Motion.h"
#include "ui/design/Typeface.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/task/CardReadout.h"
#include "ui/task/TaskCardView.h"
#include "ui/task/WrappedText.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QSet>
#include <cmath>
#include <limits>

namespace corvantis {

namespace {

bool takesTab(const QWidget* w)
{
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// The focusable widgets of a card in reading order: depth first, children in the order made.
void collect(QWidget* w, QList<QWidget*>& out)
{
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child->isWindow() || !child->isVisible())
            continue;
        if (takesTab(child))
            out << child;
        collect(child, out);
    }
}

// How many glides are open now: a person's move runs in one, and every list it reaches shows it.
int gMoving = 0;

} // namespace

CardList::Glide::Glide()
{
    ++gMoving;
}

CardList::Glide::~Glide()
{
    --gMoving;
}

CardList::CardList(ScheduleStore& store, bool compact, int spacing, QWidget* parent)
    : QWidget(parent), m_store(store), m_compact(compact), m_spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<TaskCardView*> CardList::cards() const
{
    QList<TaskCardView*> out;
    for (const TodoItem& item : m_items) {
        if (TaskCardView* card = m_cards.value(item.id))
            out << card;
    }
    return out;
}

int CardList::rowOf(const QUuid& id) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return i;
    }
    return -1;
}

TaskCardView* CardList::cardFor(const QUuid& id)
{
    const int row = rowOf(id);
    return row < 0 ? nullptr : build(row);
}

void CardList::setCardSetup(std::function<void(TaskCardView*)> setup)
{
    m_setup = std::move(setup);
    for (TaskCardView* card : std::as_const(m_cards))
        m_setup(card);
}

QList<QScrollArea*> CardList::scrollAreas() const
{
    QList<QScrollArea*> out;
    for (QWidget* w = parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w))
            out << area;
    }
    return out;
}

void CardList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QList<QScrollArea*> areas = scrollAreas();
    for (QScrollArea* area : areas) {
        if (!m_scrolls.contains(area))
            m_scrolls << area;
    }
    m_scrolls.removeAll(nullptr);
    // What the areas show of the list changes whenever a widget between it and the outermost
    // viewport moves (an area scrolls its content, a card above the board folds away) or takes
    // another size (the page's viewport grows back as the composer under it folds): each of them
    // is watched, so the rows that come into view then get their cards at once. Installed again
    // on every show, a filter is still there only once.
    if (!areas.isEmpty()) {
        const QWidget* outermost = areas.last()->viewport();
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            w->installEventFilter(this);
            if (w == outermost)
                break;
        }
    }
    fillVisible();
}

bool CardList::eventFilter(QObject* watched, QEvent* event)
{
    // Only widgets are watched; one the list has left since (it was moved elsewhere) says nothing.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && static_cast<QWidget*>(watched)->isAncestorOf(this))
        fillVisible();
    return QWidget::eventFilter(watched, event);
}

int CardList::estimate(const TodoItem& item, int width) const
{
    // Close to a card's real height, so rows far from view take about their room: the title's
    // lines, a row of chips when there are any, the readout and the insets.
    const int inset = m_compact ? 10 : 12;
    const double titleWidth = std::max(40, width - 2 * inset - 28 - 8 - 6 - CardReadout::trailWidth(item));
    static const QFontMetricsF title(Typeface::system(13, QFont::Medium));
    const int most = TaskCardView::mostTitleLines(m_compact, false);
    double& advance = m_advances[item.id];
    if (advance <= 0)
        advance = title.horizontalAdvance(WrappedText::shownPart(item.title, most)) + 1;
    const int lines = std::clamp(int(std::ceil(advance / titleWidth)), 1, most);
    double body = lines * (title.height() + 1);
    const bool chips = item.project || item.priority || item.deadline || item.repeatRule() || !item.notes.isEmpty()
                       || !item.attachments().isEmpty() || item.carried() >= 3 || item.addedBy();
    if (chips)
        body += 8 + 18;
    return int(std::ceil(std::max(body, 36.0))) + 2 * inset;
}

void CardList::setItems(const QList<TodoItem>& items)
{
    if (items == m_items && m_heights.size() == items.size())
        return;
    const bool glide = glides();
    // Where each card stands now (part way, when it is still gliding): where its glide starts.
    QHash<QUuid, int> stood;
    QSet<QUuid> listed;
    if (glide) {
        for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
            stood.insert(it.key(), it.value()->y());
        for (const TodoItem& item : std::as_const(m_items))
            listed.insert(item.id);
    }
    QHash<QUuid, TaskCardView*> old = m_cards;
    m_cards.clear();
    m_items = items;
    m_heights = QList<int>(items.size(), -1);
    if (m_advances.size() > 4 * items.size() + 64)
        m_advances.clear();
    for (const TodoItem& item : std::as_const(m_items)) {
        if (TaskCardView* card = old.take(item.id)) {
            card->setItem(item);
            m_cards.insert(item.id, card);
        }
    }
    // The event that changed the plan may have come from one of these cards (its tick, its
    // menu): they go when that event is done with them.
    for (TaskCardView* gone : std::as_const(old)) {
        if (glide)
            Transition::swap(gone, nullptr, Motion::glide());
        gone->hide();
        gone->deleteLater();
    }
    for (const QUuid& id : m_glides.keys()) {
        if (!m_cards.contains(id))
            delete m_glides.take(id);
    }
    measure();
    if (glide)
        glideFrom(stood);
    fillVisible();
    if (glide) {
        for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
            if (!listed.contains(it.key()) && it.value()->isVisible())
                Transition::enter(it.value(), Motion::glide());
        }
    }
}

bool CardList::glides() const
{
    return gMoving > 0 && isVisible() && !ViewEnvironment::reduceMotionFor(this);
}

void CardList::glideFrom(const QHash<QUuid, int>& stood)
{
    int y = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        const QUuid id = m_items[i].id;
        const auto from = stood.constFind(id);
        if (from != stood.cend() && *from != y) {
            Animator* glide = m_glides.value(id);
            if (!glide) {
                glide = new Animator(0, this);
                m_glides.insert(id, glide);
                connect(glide, &Animator::valueChanged, this, [this] {
                    if (!m_placing)
                        place();
                });
                connect(glide, &Animator::finished, this, [this, id, glide] {
                    if (m_glides.value(id) == glide)
                        m_glides.remove(id);
                    glide->deleteLater();
                    place();
                });
            }
            // A card still on its way starts again from where it is drawn.
            glide->jumpTo(*from - y);
            glide->animateTo(0, Motion::glide());
        }
        y += m_heights[i] + m_spacing;
    }
}

int CardList::offsetOf(const QUuid& id) const
{
    const Animator* glide = m_glides.value(id);
    return glide ? int(std::lround(glide->value())) : 0;
}

TaskCardView* CardList::build(int row)
{
    TaskCardView* card = make(row);
    measure();
    place();
    return card;
}

TaskCardView* CardList::make(int row)
{
    const TodoItem& item = m_items[row];
    if (TaskCardView* card = m_cards.value(item.id))
        return card;
    auto* card = new TaskCardView(m_store, item, m_compact, this);
    if (m_setup)
        m_setup(card);
    m_cards.insert(item.id, card);
    if (width() > 0) {
        m_heights[row] = card->heightForWidth(width());
        card->setGeometry(0, 0, width(), m_heights[row]);
    }
    card->show();
    return card;
}

void CardList::measure()
{
    const int w = std::max(1, width());
    int total = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        TaskCardView* card = m_cards.value(m_items[i].id);
        m_heights[i] = card ? card->heightForWidth(w) : estimate(m_items[i], w);
        total += m_heights[i];
    }
    total += std::max<qsizetype>(0, m_items.size() - 1) * m_spacing;
    if (total != m_total) {
        m_total = total;
        updateGeometry();
    }
}

void CardList::place()
{
    m_placing = true;
    int y = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (TaskCardView* card = m_cards.value(m_items[i].id)) {
            const QRect r(0, y + offsetOf(m_items[i].id), width(), m_heights[i]);
            if (card->geometry() != r)
                card->setGeometry(r);
        }
        y += m_heights[i] + m_spacing;
    }
    m_placing = false;
}

void CardList::fillVisible()
{
    if (!isVisible())
        return;
    // The part of the list in view of every scrolling area around it, and one view's height
    // either side of it. Outside a scrolling area every row is in view.
    int top = std::numeric_limits<int>::min() / 2;
    int bottom = std::numeric_limits<int>::max() / 2;
    int reach = std::numeric_limits<int>::max();
    for (const QPointer<QScrollArea>& area : std::as_const(m_scrolls)) {
        if (!area || !area->isAncestorOf(this))
            continue;
        QWidget* port = area->viewport();
        const int at = mapFrom(port, QPoint(0, 0)).y();
        top = std::max(top, at);
        bottom = std::min(bottom, at + port->height());
        reach = std::min(reach, port->height());
    }
    if (reach != std::numeric_limits<int>::max()) {
        top -= reach;
        bottom += reach;
    }
    int y = 0;
    bool built = false;
    for (int i = 0; i < m_items.size(); ++i) {
        const int rowBottom = y + m_heights[i];
        if (rowBottom >= top && y <= bottom && !m_cards.contains(m_items[i].id)) {
            make(i);
            built = true;
        }
        y += m_heights[i] + m_spacing;
    }
    if (built)
        measure();
    place();
}

int CardList::heightForWidth(int width) const
{
    if (width == this->width() || m_items.isEmpty())
        return m_total;
    int total = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        TaskCardView* card = m_cards.value(m_items[i].id);
        total += card ? card->heightForWidth(width) : estimate(m_items[i], width);
    }
    return total + int(m_items.size() - 1) * m_spacing;
}

QSize CardList::sizeHint() const
{
    return {300, m_total};
}

QSize CardList::minimumSizeHint() const
{
    return {100, 0};
}

void CardList::resizeEvent(QResizeEvent*)
{
    measure();
    place();
    fillVisible();
}

bool CardList::event(QEvent* event)
{
    // A card grew or shrank (expanded, a note added): the rows below it move.
    if (event->type() == QEvent::LayoutRequest && !m_placing) {
        measure();
        place();
        fillVisible();
    }
    return QWidget::event(event);
}

QList<QWidget*> CardList::focusOrder() const
{
    // Cards are made and rebuilt as the plan changes and the list scrolls, so the window's focus
    // chain (the order widgets were made) says little; the keyboard goes down the cards as they
    // stand instead.
    QList<QWidget*> order;
    for (TaskCardView* card : cards()) {
        if (card->isVisible())
            collect(card, order);
    }
    return order;
}

bool CardList::focusNextPrevChild(bool next)
{
    QList<QWidget*> order = focusOrder();
    qsizetype at = order.indexOf(QApplication::focusWidget());
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    // Going down past the last card made so far: the next row's card is made and comes into view.
    if (next && at + 1 == order.size()) {
        for (int row = 0; row < m_items.size(); ++row) {
            if (!m_cards.contains(m_items[row].id)) {
                const bool below = cards().isEmpty() || rowOf(cards().last()->item().id) < row;
                if (below) {
                    build(row);
                    order = focusOrder();
                }
                break;
            }
        }
    }
    const qsizetype to = next ? at + 1 : at - 1;
    if (to >= 0 && to < order.size()) {
        order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // The nearest area first: a page that scrolls around the list then brings that into view.
        for (const QPointer<QScrollArea>& area : std::as_const(m_scrolls)) {
            if (area && area->isAncestorOf(order[to]))
                area->ensureWidgetVisible(order[to], 0, 40);
        }
        return true;
    }
    // Past either end: on to the widgets around the list, in the window's own order.
    QWidget* w = next ? order.last() : order.first();
    for (int guard = 0; guard < 100000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == order.first() || w == order.last())
            break;
        if (!isAncestorOf(w) && takesTab(w) && w->window() == window()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

} // namespace corvantis
