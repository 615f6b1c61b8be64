#include "ui/today/CardList.h"

#include "ui/task/TaskCard.h"

#include <QApplication>
#include <QBoxLayout>

namespace corvantis {

CardList::CardList(ScheduleStore& store, bool compact, int spacing, QWidget* parent)
    : QWidget(parent), m_store(store), m_compact(compact)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
}

TaskCard* CardList::cardFor(const QUuid& id) const
{
    for (TaskCard* card : m_cards) {
        if (card->item().id == id)
            return card;
    }
    return nullptr;
}

void CardList::setCardSetup(std::function<void(TaskCard*)> setup)
{
    m_setup = std::move(setup);
    for (TaskCard* card : std::as_const(m_cards))
        m_setup(card);
}

void CardList::setItems(const QList<TodoItem>& items)
{
    if (items == m_items && m_cards.size() == items.size())
        return;
    m_items = items;
    QHash<QUuid, TaskCard*> old;
    for (TaskCard* card : std::as_const(m_cards))
        old.insert(card->item().id, card);
    QList<TaskCard*> next;
    next.reserve(items.size());
    for (const TodoItem& item : items) {
        TaskCard* card = old.take(item.id);
        if (card) {
            card->setItem(item);
        } else {
            card = new TaskCard(m_store, item, m_compact, this);
            if (m_setup)
                m_setup(card);
        }
        next << card;
    }
    // The event that changed the plan may have come from one of these cards (its tick, its
    // menu): they go when that event is done with them.
    for (TaskCard* gone : std::as_const(old)) {
        gone->hide();
        m_column->removeWidget(gone);
        gone->deleteLater();
    }
    bool sameOrder = next.size() == m_cards.size();
    for (qsizetype i = 0; sameOrder && i < next.size(); ++i)
        sameOrder = next[i] == m_cards[i];
    if (!sameOrder) {
        for (TaskCard* card : std::as_const(next))
            m_column->removeWidget(card);
        for (TaskCard* card : std::as_const(next))
            m_column->addWidget(card);
    }
    m_cards = next;
    for (TaskCard* card : std::as_const(m_cards))
        card->show();
}

} // namespace corvantis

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

} // namespace

QList<QWidget*> CardList::focusOrder() const
{
    // Cards are made and rebuilt as the plan changes, so the window's focus chain (the order
    // widgets were made) says little; the keyboard goes down the cards as they stand instead.
    QList<QWidget*> order;
    for (TaskCard* card : m_cards) {
        if (card->isVisible())
            collect(card, order);
    }
    return order;
}

bool CardList::focusNextPrevChild(bool next)
{
    const QList<QWidget*> order = focusOrder();
    const qsizetype at = order.indexOf(QApplication::focusWidget());
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    const qsizetype to = next ? at + 1 : at - 1;
    if (to >= 0 && to < order.size()) {
        order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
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
