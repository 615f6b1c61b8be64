/*
 * Shows one list of tasks under a header with a count, an optional gauge and rows that fold, and
 * passes drops and keyboard moves on its cards to TaskDrops. What it shows comes from m_config and
 * m_expanded, and refresh brings the child widgets in line with both, so it has to run after
 * either changes. The view connects to no store signal itself: new items arrive through update.
 */
#include "ui/today/TaskSectionView.h"

#include "ui/task/DayDots.h"
#include "ui/controls/MetaTags.h"
#include "ui/controls/PressableButton.h"
#include "ui/design/Casing.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/FoldBox.h"
#include "ui/task/TaskCardView.h"
#include "ui/today/CardList.h"
#include "ui/today/DropMark.h"
#include "ui/today/TaskDrops.h"

#include <QBoxLayout>
#include <QPointer>

namespace corvantis {

namespace {

// The title group of a collapsible section as one plain button.
class HeaderToggle : public PressableButton {
public:
    explicit HeaderToggle(QWidget* parent) : PressableButton(parent) {}
    // The size comes from the layout of labels inside the button, as the button has no text of its
    // own.
    QSize sizeHint() const override { return layout() ? layout()->totalSizeHint() : QSize(); }

protected:
    void paintFace(QPainter&, bool) override {}
};

} // namespace

// m_expanded is read from m_config, not from the moved-from parameter, so m_config has to be
// declared before it in the class.
TaskSectionView::TaskSectionView(ScheduleStore& store, Config config, QWidget* parent)
    : QWidget(parent), m_store(store), m_config(std::move(config)), m_expanded(m_config.expanded)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* toggle = new HeaderToggle(this);
    m_toggle = toggle;
    auto* group = new QHBoxLayout(toggle);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(8);
    m_title = new StencilLabel(m_config.title, 11, QFont::DemiBold, OV::bone(), toggle);
    m_count = new DotMatrixText(QString(), DayDots::small(), DotInk::solid(OV::whisper()), std::nullopt, false, 1, toggle);
    m_fold = new StencilLabel(QStringLiteral("hide"), 9, QFont::Medium, OV::whisper(), toggle);
    for (QWidget* w : {static_cast<QWidget*>(m_title), m_count, static_cast<QWidget*>(m_fold)}) {
        // The labels let the mouse through, so a click on the title or the count reaches the
        // button beneath.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        group->addWidget(w, 0, Qt::AlignVCenter);
    }
    connect(toggle, &QAbstractButton::clicked, this, &TaskSectionView::toggle);
    header->addWidget(toggle);
    header->addStretch(1);
    m_subtitle = new StencilLabel(QString(), 9, QFont::Medium, OV::whisper(), this);
    header->addWidget(m_subtitle);
    column->addLayout(header);

    m_gauge = new CapsuleGauge(0, 5, this);
    column->addWidget(m_gauge);
    m_empty = new StencilLabel(QString(), 9, QFont::Medium, OV::whisper(), this);
    column->addWidget(m_empty);
    m_list = new CardList(store, true, 8);
    m_list->setCardSetup([this](TaskCardView* card) { setUpCard(card); });
    // The rows unfold and fold on the glide spring; folded, their cards go once the fold rests.
    m_rows = new FoldBox(m_list, Motion::glide(), false, {}, this);
    connect(m_rows, &FoldBox::settled, this, [this] {
        if (!m_rows->isOpen())
            m_list->setItems({});
    });
    column->addWidget(m_rows);
    m_mark = new DropMark(this);
    refresh();
}

void TaskSectionView::setUpCard(TaskCardView* card)
{
    card->setDraggable(true);
    // m_config.items is read when the handler runs, so a drop is judged against the list as last
    // updated, not as it was when the card was set up.
    card->setDropHandler([this, card](const QMimeData* data, bool commit) {
        // Guarded before the drop, since a committed move may change the plan and take this card
        // away; the pointer then reads null and the reason goes under the header.
        const QPointer<TaskCardView> aimed(card);
        const TaskDrops::Outcome outcome =
            TaskDrops::dropOnRow(m_store, data, card->item(), m_config.section, m_config.items, commit);
        if (commit && outcome.refusal)
            tellRefusal(aimed, *outcome.refusal);
        return outcome.accepted;
    });
    connect(card, &TaskCardView::moveRequested, this, [this, card](TaskCardView::Move move) {
        const QPointer<TaskCardView> moved(card);
        if (const auto why = TaskDrops::keyboardMove(m_store, card->item(), move, m_config.section, m_config.items))
            tellRefusal(moved, *why);
    });
}

void TaskSectionView::tellRefusal(const QWidget* card, const QString& reason)
{
    // On the row the drop was aimed at while it still stands; under the header when the plan took
    // it away meanwhile.
    QRect at(0, m_toggle->geometry().bottom() + 4, width(), 0);
    // mapTo needs this view among the card's parents, hence the ancestor test.
    if (card && card->isVisible() && isAncestorOf(card))
        at = QRect(card->mapTo(this, QPoint(0, 0)), card->size());
    // The 4 taken off undoes the 4 added for the header case: a toggle ending at 20 gives a top of
    // 24 and passes 20.
    m_mark->tell(at.adjusted(-6, 0, 6, 0), at.top() - 4, reason);
}

void TaskSectionView::update(Config config)
{
    // The new config's expanded value is not applied, so a section the person folded stays folded
    // across updates.
    m_config = std::move(config);
    refresh();
}

void TaskSectionView::toggle()
{
    if (!m_config.collapsible)
        return;
    Haptics::shared().tick();
    m_expanded = !m_expanded;
    refresh();
}

QString TaskSectionView::subtitleText() const
{
    // Visibility is asked relative to this view, so the text is also given while the window itself
    // is hidden.
    return m_subtitle->isVisibleTo(this) ? m_subtitle->text() : QString();
}

QString TaskSectionView::emptyCaption() const
{
    return m_empty->isVisibleTo(this) ? m_empty->text() : QString();
}

void TaskSectionView::refresh()
{
    const bool empty = m_config.items.isEmpty();
    // An empty collapsible section is not drawn at all, not even its header.
    setVisible(!(empty && m_config.collapsible));
    m_toggle->setEnabled(m_config.collapsible);
    m_toggle->setFocusPolicy(m_config.collapsible ? Qt::TabFocus : Qt::NoFocus);
    m_toggle->setAccessibleName(m_config.collapsible
                                    ? m_config.title + (m_expanded ? QStringLiteral(", hide") : QStringLiteral(", show"))
                                    : m_config.title);
    static_cast<DotMatrixText*>(m_count)->setText(QString::number(m_config.items.size()));
    m_fold->setVisible(m_config.collapsible);
    m_fold->setText(m_expanded ? QStringLiteral("Hide") : QStringLiteral("Show"));
    m_subtitle->setVisible(m_config.subtitle.has_value());
    m_subtitle->setText(Casing::sentence(m_config.subtitle.value_or(QString())));
    // A capacity of zero or less hides the gauge and skips the division; 3 of 4 sets 0.75.
    const bool gauge = m_config.showProgress && m_config.progressCapacity > 0;
    m_gauge->setVisible(gauge);
    if (gauge)
        m_gauge->setProgress(double(m_config.progressCurrent) / double(m_config.progressCapacity));
    m_empty->setVisible(empty && m_config.emptyText.has_value());
    m_empty->setText(Casing::sentence(m_config.emptyText.value_or(QString())));
    // An empty section is shut without touching m_expanded, so it opens again by itself when tasks
    // arrive.
    const bool open = m_expanded && !empty;
    // Shutting, the cards stay until the fold rests; a fold already shut holds none.
    if (open)
        m_list->setItems(m_config.items);
    else if (m_rows->isHidden())
        m_list->setItems({});
    m_rows->setOpen(open);
    // The count and the hide or show label may have changed width, and the toggle's size hint
    // follows them, so the header has to measure it again.
    m_toggle->updateGeometry();
}

} // namespace corvantis
