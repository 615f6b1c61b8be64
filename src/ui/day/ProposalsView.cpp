/*
 * Lists proposed tasks and removal requests as rows with two buttons each, and passes the person's
 * answer to the store. The lists come from the store, or from a fixed set of proposals given at
 * construction. Each store signal runs refresh, which throws the rows away, builds them anew and
 * lets place decide where they stand. One widget holds all rows and moves between the card's own
 * layout and a scroll area, so the rows themselves do not depend on which of the two hosts them.
 */
#include "ui/day/ProposalsView.h"

#include <algorithm>

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/day/DayCardKit.h"
#include "ui/design/Casing.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/TechChip.h"
#include "ui/design/Typeface.h"
#include "ui/task/WrappedText.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace corvantis {

namespace {

constexpr int kScrollHeight = 180;

TechButton* actionButton(const QString& title, TechButton::Tone tone, const QString& help, const QString& name,
                         QWidget* parent)
{
    auto* b = new TechButton(title, tone, true, false, parent);
    b->setToolTip(help);
    b->setAccessibleName(name);
    return b;
}

} // namespace

// The delegated constructor leaves m_items holding an empty list, which means "show no proposals",
// and its own refresh therefore finds nothing. Resetting m_items to no value is what turns the
// card over to the store's lists, so the second refresh is needed and must follow the reset.
ProposalsView::ProposalsView(ScheduleStore& store, QWidget* parent) : ProposalsView(store, {}, parent)
{
    m_items.reset();
    refresh();
}

ProposalsView::ProposalsView(ScheduleStore& store, QList<TodoItem> items, QWidget* parent)
    : QWidget(parent), m_store(store), m_items(std::move(items))
{
    setObjectName(QStringLiteral("proposalsCard"));
    auto* panel = DayCardKit::cardPanel(this, false);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* pip = new GlyphPip(true, DotInk::burnInk(), 5, panel);
    pip->setFixedSize(9, 9);
    header->addWidget(pip, 0, Qt::AlignVCenter);
    header->addWidget(new StencilLabel(QStringLiteral("proposed"), 10, QFont::DemiBold, OV::bone(), panel), 0,
                      Qt::AlignVCenter);
    m_count = new DotMatrixText(QString(), DayCardKit::tinyScale, DotInk::solid(OV::smoke()), std::nullopt, false, 1,
                                panel);
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_attribution = new StencilLabel(QString(), 9, QFont::Medium, OV::whisper(), panel);
    header->addWidget(m_attribution, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The rows stand in the card itself while they are few, measured by the card's own layout
    // with their wrapped titles, questions and buttons; only more than two move into a scroll
    // area of a fixed height.
    m_rows = new QWidget(panel);
    m_rows->setAutoFillBackground(false);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_direct = new QVBoxLayout();
    m_direct->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_direct);
    m_scroll = new QScrollArea(panel);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFixedHeight(kScrollHeight);
    m_scroll->viewport()->setAutoFillBackground(false);
    DayCardKit::thinScrollBars(m_scroll);
    column->addWidget(m_scroll);
    // The rows start in the card with the scroll area hidden, the state place expects to find when
    // refresh first calls it.
    m_direct->addWidget(m_rows);
    m_scroll->hide();

    connect(&store, &ScheduleStore::proposalsChanged, this, &ProposalsView::refresh);
    connect(&store, &ScheduleStore::removalRequestsChanged, this, &ProposalsView::refresh);
    refresh();
}

// An empty fixed list is still a list: the store is asked only when m_items holds no value. With a
// fixed list, a refresh shows the same proposals again.
QList<TodoItem> ProposalsView::proposalList() const
{
    return m_items ? *m_items : m_store.proposals();
}

QList<TodoItem> ProposalsView::removalList() const
{
    return m_items ? QList<TodoItem>{} : m_store.removalRequests();
}

int ProposalsView::count() const
{
    return int(proposalList().size() + removalList().size());
}

// Collects the distinct names, leaving out absent and empty ones, with case taken into account.
// Two proposals and a removal all from "planner" give "from planner"; "planner" and "mailer"
// together, or no name at all, give "from your agents". A row without a name does not stop a
// single named agent from being credited.
QString ProposalsView::attributionOf(const QList<TodoItem>& proposals, const QList<TodoItem>& removals)
{
    QStringList names;
    auto take = [&names](const std::optional<QString>& name) {
        if (name && !name->isEmpty() && !names.contains(*name))
            names << *name;
    };
    for (const TodoItem& t : proposals)
        take(t.addedBy());
    for (const TodoItem& t : removals)
        take(t.removalRequestedBy());
    return names.size() == 1 ? QStringLiteral("from ") + names.first() : QStringLiteral("from your agents");
}

QString ProposalsView::attribution() const
{
    return attributionOf(proposalList(), removalList());
}

// Pieces the question together from the task's state. A finished task with notes gives "Take this
// finished task and its notes off your list?", an open one without notes "Remove this task?", and
// the asker's name follows when there is one.
QString ProposalsView::removalQuestion(const TodoItem& task)
{
    QString q = task.isCompleted ? QStringLiteral("Take this finished task") : QStringLiteral("Remove this task");
    if (!task.notes.isEmpty())
        q += QStringLiteral(" and its notes");
    q += task.isCompleted ? QStringLiteral(" off your list?") : QStringLiteral("?");
    if (task.removalRequestedBy())
        q += QStringLiteral(" Asked by ") + *task.removalRequestedBy() + u'.';
    return q;
}

QWidget* ProposalsView::row(const TodoItem& task, bool removal, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new WrappedText(task.title, Typeface::system(13, QFont::Medium), OV::chalk(), box));
    if (removal) {
        column->addWidget(new Hint(removalQuestion(task), OV::smoke(), box));
    } else if (!task.notes.isEmpty()) {
        // Only the first note is shown, as a preview; the branch has already made sure that there
        // is one.
        column->addWidget(new WrappedText(task.notes.first().trimmed(), Typeface::system(11), OV::smoke(), box));
    }
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    // The buttons hand the store the task exactly as this row read it.
    if (removal) {
        auto* remove = actionButton(QStringLiteral("Remove"), TechButton::Tone::primary,
                                    QStringLiteral("Remove the task and its notes"), QStringLiteral("Remove task"), box);
        // The task is captured by value, so the button keeps this row's reading of it even after
        // the store's lists have changed. The other three handlers do the same.
        connect(remove, &QAbstractButton::clicked, this, [this, task] {
            Haptics::shared().confirm();
            m_store.confirmRemoval(task);
        });
        auto* keep = actionButton(QStringLiteral("Keep"), TechButton::Tone::secondary,
                                  QStringLiteral("Keep it — the request is dropped, the task stays as it is"),
                                  QStringLiteral("Keep task"), box);
        connect(keep, &QAbstractButton::clicked, this, [this, task] {
            Haptics::shared().tap();
            m_store.declineRemoval(task);
        });
        buttons->addWidget(remove);
        buttons->addWidget(keep);
    } else {
        auto* accept = actionButton(QStringLiteral("Accept"), TechButton::Tone::primary,
                                    QStringLiteral("Accept — becomes a real task"), QStringLiteral("Accept proposal"),
                                    box);
        connect(accept, &QAbstractButton::clicked, this, [this, task] {
            Haptics::shared().confirm();
            m_store.acceptProposal(task);
        });
        auto* reject = actionButton(QStringLiteral("Reject"), TechButton::Tone::secondary,
                                    QStringLiteral("Reject — removed and logged"), QStringLiteral("Reject proposal"),
                                    box);
        connect(reject, &QAbstractButton::clicked, this, [this, task] {
            Haptics::shared().tap();
            m_store.rejectProposal(task);
        });
        buttons->addWidget(accept);
        buttons->addWidget(reject);
    }
    // Gathered before the project chip is made, so nothing inside the chip can end up among the
    // row's buttons.
    for (TechButton* b : box->findChildren<TechButton*>())
        m_buttons.append(b);
    buttons->addStretch(1);
    // A proposal from a fixed list gets no chip; a row read from the store gets one when its task
    // has a project.
    if (task.project && (removal || !m_items))
        buttons->addWidget(DayCardKit::projectChip(*task.project, box), 0, Qt::AlignVCenter);
    column->addLayout(buttons);
    return box;
}

void ProposalsView::refresh()
{
    const QList<TodoItem> proposals = proposalList();
    const QList<TodoItem> removals = removalList();
    const int n = int(proposals.size() + removals.size());
    DayCardKit::showIf(this, n > 0);
    // The old rows and the button list go before the early return, so an emptied card reports no
    // buttons. Count, attribution and placement are left as they were, since the card is hidden
    // and the next non-empty refresh sets them.
    DayCardKit::clear(m_rowLayout);
    m_buttons.clear();
    if (n == 0)
        return;
    m_count->setText(QString::number(n));
    m_attribution->setText(Casing::sentence(attributionOf(proposals, removals)));
    bool first = true;
    // The flag runs across both lists, so a rule also parts the last proposal from the first
    // removal: two proposals and one removal make three rows and two rules.
    auto add = [&](const TodoItem& task, bool removal) {
        if (!first) {
            auto* gap = new QWidget(m_rows);
            auto* line = new QVBoxLayout(gap);
            line->setContentsMargins(0, 12, 0, 12);
            auto* rule = new ChromeRule(1, m_rows);
            line->addWidget(rule);
            m_rowLayout->addWidget(gap);
        }
        first = false;
        m_rowLayout->addWidget(row(task, removal, m_rows));
    };
    for (const TodoItem& t : proposals)
        add(t, false);
    for (const TodoItem& t : removals)
        add(t, true);
    // The scroll area stretches the rows' widget to at least its own height; the stretch takes up
    // what is left over, so short rows stay at the top.
    m_rowLayout->addStretch(1);
    place(scrolls());
}

void ProposalsView::setDeckScrolls(bool deckScrolls)
{
    if (deckScrolls == m_deckScrolls)
        return;
    // The existing rows are moved, not rebuilt, so their buttons stay the same objects.
    m_deckScrolls = deckScrolls;
    place(scrolls());
}

void ProposalsView::place(bool scrolling)
{
    // The scroll area's current widget tells where the rows are, so no separate flag can fall out
    // of step. When the host is already right, nothing is moved.
    const bool inScroll = m_scroll->widget() == m_rows;
    if (scrolling && !inScroll) {
        m_direct->removeWidget(m_rows);
        m_scroll->setWidget(m_rows);
    } else if (!scrolling && inScroll) {
        // takeWidget hands the rows back without a parent; setWidget could not be used to empty
        // the area, as it deletes the widget it replaces. Reparenting hides a widget, hence the
        // show at the end.
        m_scroll->takeWidget();
        m_rows->setParent(m_scroll->parentWidget());
        m_direct->addWidget(m_rows);
        m_rows->show();
    }
    // A scroll area fills what it is given with the window's colour, and the fill stays when the
    // rows come back to the card: they would stand on a grey band instead of the card's surface.
    m_rows->setAutoFillBackground(false);
    m_scroll->setVisible(scrolling);
    m_scroll->setAccessibleName(scrolling ? QStringLiteral("AI proposals") : QString());
}

QList<TechButton*> ProposalsView::buttons() const
{
    QList<TechButton*> out;
    // The pointers turn null when a button is destroyed, so a button that went away between
    // refreshes is skipped.
    for (const QPointer<TechButton>& b : m_buttons) {
        if (b)
            out << b;
    }
    return out;
}

bool ProposalsView::scrolls() const
{
    // Proposals and removals count together: two rows stand in the card, three scroll, and three
    // in a deck that scrolls itself stand in the card again.
    return !m_deckScrolls && count() > 2;
}

} // namespace corvantis
