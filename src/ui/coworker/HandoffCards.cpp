/*
 * Draws the received and the sent hand-offs as rows in two cards and turns a click on a row's
 * button into one call on the service. Neither card edits its rows in place: a change signal from
 * the service leads to rebuild(), which empties the content layout and makes every row anew from
 * the service's current list. The click handlers leave the widgets as they are and rely on those
 * signals to redraw them. So whatever a row reads from the service needs a matching signal
 * connected in the card's constructor.
 */
#include "ui/coworker/HandoffCards.h"

#include "coworkers/CollabService.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/TechChip.h"
#include "ui/design/Typeface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvantis {
namespace {

// Goes into the content layout where a row would, so the next rebuild() clears it the same way.
// The parent owns the box and the box owns both labels.
QWidget* emptyState(const QString& title, const QString& hint, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(3);
    column->addWidget(new StencilLabel(title, 9, QFont::Medium, OV::smoke(), box));
    column->addWidget(new Hint(hint, OV::whisper(), box));
    return box;
}

TechButton* compactButton(const QString& title, TechButton::Tone tone, bool enabled, QWidget* parent)
{
    auto* b = new TechButton(title, tone, enabled, true, parent);
    // InboxCard::button() finds a button by this name, so rewording a title also changes the key
    // it is looked up by.
    b->setObjectName(title);
    return b;
}

} // namespace

// --- Inbox ----------------------------------------------------------------------------------------

InboxCard::InboxCard(CollabService& collab, QWidget* parent) : CollabCard(QStringLiteral("Inbox"), parent), m_collab(collab)
{
    connect(&collab, &CollabService::inboxChanged, this, &InboxCard::rebuild);
    // Needed because makeRow() reads answering() once, while building, to enable or disable the
    // buttons; without this they would keep the state they were built with.
    connect(&collab, &CollabService::inFlightChanged, this, &InboxCard::rebuild);
    // The accepted rows depend on isOnList(), so a change to the tasks can swap "Mark done" for
    // "Add to list" or back.
    connect(&collab, &CollabService::tasksChanged, this, &InboxCard::rebuild);
    rebuild();
}

TechButton* InboxCard::button(const QUuid& id, const QString& title) const
{
    // Null both for an id that has no row and for a button the row's present status doesn't offer.
    // Look it up again after a change instead of keeping the pointer, since rebuild() replaces the
    // rows.
    QWidget* r = row(id);
    return r ? r->findChild<TechButton*>(title) : nullptr;
}

void InboxCard::rebuild()
{
    clearLayout(content());
    // Emptied before the early return below, so row() finds nothing once the inbox is empty.
    m_rows.clear();
    const QList<InboxItem>& inbox = m_collab.inbox();
    // An empty inbox passes no count instead of 0; three items pass 3.
    setCount(inbox.isEmpty() ? std::nullopt : std::optional<int>(int(inbox.size())));
    if (inbox.isEmpty()) {
        content()->addWidget(emptyState(QStringLiteral("Nothing handed to you yet"),
                                        QStringLiteral("A coworker's task lands here for you to take or pass."), this));
        return;
    }
    for (const InboxItem& item : inbox) {
        QWidget* r = makeRow(item);
        m_rows.insert(item.task.id, r);
        content()->addWidget(r);
    }
}

QWidget* InboxCard::makeRow(const InboxItem& item)
{
    auto* r = new QWidget(this);
    auto* column = new QVBoxLayout(r);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    if (item.unread)
        header->addWidget(new GlyphPip(true, DotInk::burnInk(), 5, r), 0, Qt::AlignVCenter);
    // The stretch of 1 gives the title, at most two lines, the width the pip and chip leave; the
    // chip is aligned to the top so it stays level with the first line.
    header->addWidget(new ClampedLabel(item.task.title, Typeface::system(13, QFont::Medium), OV::chalk(), 2, r), 1);
    header->addWidget(makeStatusChip(item.status, r), 0, Qt::AlignTop);
    column->addLayout(header);

    if (item.origin == TaskOrigin::agent)
        column->addWidget(new Hint(QStringLiteral("Sent by ") + shownLine(item.fromPeer) + QStringLiteral("'s agent"),
                                   OV::whisper(), r));
    column->addWidget(new TaskMetaRow(item.task, item.fromPeer, r));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Pushes the buttons to the right. It also counts as an item of the layout, which the check at
    // the end of this method relies on.
    actions->addStretch(1);
    const QUuid id = item.task.id;
    const bool out = m_collab.answering(id);
    if (item.status == TaskStatus::delivered) {
        auto* decline = compactButton(QStringLiteral("Decline"), TechButton::Tone::secondary, !out, r);
        auto* accept = compactButton(QStringLiteral("Accept"), TechButton::Tone::primary, !out, r);
        actions->addWidget(decline);
        actions->addWidget(accept);
        // The item is captured by value: the reference points into the service's list, which may
        // have changed by the time of the click.
        connect(decline, &QAbstractButton::clicked, this, [this, item] {
            Haptics::shared().tap();
            m_collab.decline(item);
        });
        connect(accept, &QAbstractButton::clicked, this, [this, item] {
            Haptics::shared().confirm();
            m_collab.accept(item);
        });
    } else if (item.status == TaskStatus::accepted) {
        // Being accepted doesn't prove the task is on the list, so the list is asked: if it is
        // there, the row offers to finish it; if not, to add it.
        const bool onList = m_collab.isOnList(id);
        actions->addWidget(new StencilLabel(onList ? QStringLiteral("On your list") : QStringLiteral("Not on your list"), 8,
                                            QFont::Medium, onList ? OV::whisper() : OV::ignition(), r),
                           0, Qt::AlignVCenter);
        if (onList) {
            auto* done = compactButton(QStringLiteral("Mark done"), TechButton::Tone::secondary, !out, r);
            actions->addWidget(done);
            connect(done, &QAbstractButton::clicked, this, [this, item] {
                Haptics::shared().confirm();
                m_collab.markDone(item);
            });
        } else {
            auto* add = compactButton(QStringLiteral("Add to list"), TechButton::Tone::primary, !out, r);
            actions->addWidget(add);
            connect(add, &QAbstractButton::clicked, this, [this, item] {
                Haptics::shared().confirm();
                m_collab.addToList(item);
            });
        }
    }
    // A count of 1 means only the stretch, as for a status other than delivered or accepted; those
    // two give 3. The layout has no parent until it is added, so the unused one must be deleted
    // here.
    if (actions->count() > 1)
        column->addLayout(actions);
    else
        delete actions;
    return r;
}

// --- Outbox ---------------------------------------------------------------------------------------

OutboxCard::OutboxCard(CollabService& collab, QWidget* parent) : CollabCard(QStringLiteral("Outbox"), parent), m_collab(collab)
{
    // One signal is enough here, as a sent row is drawn from its item alone and asks the service
    // nothing more.
    connect(&collab, &CollabService::outboxChanged, this, &OutboxCard::rebuild);
    rebuild();
}

// For a peer shown as Ana this gives "To Ana", and with an agent as the origin "To Ana · you
// released this one".
QString OutboxCard::subtitle(const OutboxItem& item)
{
    QString s = QStringLiteral("To ") + shownLine(item.toPeer);
    if (item.origin == TaskOrigin::agent)
        s += QStringLiteral(" · you released this one");
    return s;
}

void OutboxCard::rebuild()
{
    clearLayout(content());
    const QList<OutboxItem>& outbox = m_collab.outbox();
    setCount(outbox.isEmpty() ? std::nullopt : std::optional<int>(int(outbox.size())));
    if (outbox.isEmpty()) {
        content()->addWidget(emptyState(QStringLiteral("Nothing sent yet"),
                                        QStringLiteral("What you hand over shows its status here until it's done."), this));
        return;
    }
    for (const OutboxItem& item : outbox) {
        auto* r = new QWidget(this);
        auto* row = new QHBoxLayout(r);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(8);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(new ClampedLabel(item.task.title, Typeface::system(13, QFont::Medium), OV::chalk(), 1, r));
        text->addWidget(new Hint(subtitle(item), OV::whisper(), r));
        row->addLayout(text, 1);
        row->addWidget(makeStatusChip(item.status, r), 0, Qt::AlignVCenter);
        content()->addWidget(r);
    }
}

} // namespace corvantis
