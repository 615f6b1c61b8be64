/*
 * Shows the store's stale candidates in one panel and hands each answer back to the store. Three
 * store signals lead to refresh, which fetches the list and calls rebuild when it differs from the
 * last one; rebuild throws the panel away and makes a new one. The buttons only tell the store, so
 * a row leaves when a later refresh brings a list without it. The store is held by reference and
 * has to outlive the view.
 */
#include "ui/today/StaleSweepView.h"

#include "ui/task/DayDots.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/TechChip.h"
#include "ui/design/Typeface.h"
#include "ui/task/WrappedText.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace corvantis {

QString StaleSweepView::carriedLine(const TodoItem& task)
{
    // Only a count of exactly 1 reads "moved once"; 3 gives "moved 3 times", and 0 would give
    // "moved 0 times".
    const QString moved = task.carried() == 1 ? QStringLiteral("moved once")
                                            : QStringLiteral("moved %1 times").arg(task.carried());
    return moved + (task.effortSpecified ? QStringLiteral(", never started") : QStringLiteral(", never sized"));
}

StaleSweepView::StaleSweepView(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(&store, &ScheduleStore::queueChanged, this, &StaleSweepView::refresh);
    connect(&store, &ScheduleStore::nowChanged, this, &StaleSweepView::refresh);
    connect(&store, &ScheduleStore::contextChanged, this, &StaleSweepView::refresh);
    // The first fill: until it runs, neither the visibility nor the rows follow the store.
    refresh();
}

void StaleSweepView::setDeckScrolls(bool deckScrolls)
{
    if (deckScrolls == m_deckScrolls)
        return;
    m_deckScrolls = deckScrolls;
    // Not refresh: the candidates are unchanged, so with a panel standing it would return early
    // and keep the old arrangement.
    rebuild();
}

void StaleSweepView::refresh()
{
    const QList<TodoItem> candidates = m_store.staleCandidates();
    // Without a panel the comparison is not enough: on the first call an empty list equals the
    // empty member, yet rebuild still has to hide the view.
    if (m_panel && candidates == m_candidates)
        return;
    m_candidates = candidates;
    rebuild();
}

void StaleSweepView::rebuild()
{
    // Deletion waits for the event loop because a click on one of the panel's own buttons can lead
    // here through the store's signals, while that button is still handling the click. Hiding
    // takes the old panel off the screen meanwhile.
    if (m_panel) {
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    // These pointed into the old panel and are reset before the early return, so the accessors
    // never give out widgets that are waiting for deletion.
    m_scroll = nullptr;
    m_move.clear();
    m_keep.clear();
    setVisible(!m_candidates.isEmpty());
    if (m_candidates.isEmpty())
        return;

    auto* panel = new BezelPanel(std::nullopt, OV::carbon(), false, this);
    m_panel = panel;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* pip = new GlyphPip(true, DotInk::burnInk(), 5, panel);
    pip->setFixedSize(9, 9);
    header->addWidget(pip, 0, Qt::AlignVCenter);
    header->addWidget(new StencilLabel(QStringLiteral("Still carrying"), 11, QFont::DemiBold, OV::bone(), panel), 0,
                      Qt::AlignVCenter);
    header->addWidget(new DotMatrixText(QString::number(m_candidates.size()), DayDots::small(),
                                        DotInk::solid(OV::smoke()), std::nullopt, false, 1, panel),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* hint = new Hint(QStringLiteral("Ideas keeps them without packing them."), OV::whisper(), panel);
    hint->setWordWrap(false);
    header->addWidget(hint, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* rows = new QWidget(panel);
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    const ProjectPalette palette = ProjectPalette::of(this);
    for (qsizetype i = 0; i < m_candidates.size(); ++i) {
        const TodoItem item = m_candidates[i];
        // The rule goes before every row but the first, so three tasks get two rules.
        if (i > 0) {
            rowColumn->addSpacing(12);
            auto* rule = new ChromeRule(1, rows);
            rule->setGraphicsEffect(nullptr);
            rowColumn->addWidget(rule);
            rowColumn->addSpacing(12);
        }
        auto* entry = new QWidget(rows);
        auto* lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(8);
        auto* title = new WrappedText(item.title, Typeface::system(13, QFont::Medium), OV::chalk(), entry);
        title->setLineSpacing(1);
        lines->addWidget(title);
        lines->addWidget(new StencilLabel(carriedLine(item), 10, QFont::Medium, OV::moved(), entry));
        auto* actions = new QHBoxLayout();
        actions->setContentsMargins(0, 2, 0, 0);
        actions->setSpacing(8);
        auto* move = new TechButton(QStringLiteral("Move to Ideas"), TechButton::Tone::primary, true, false, entry);
        move->setToolTip(QStringLiteral("Move to Ideas \u2014 kept, with its notes, but no longer packed into a day"));
        move->setAccessibleName(QStringLiteral("Move to Ideas"));
        // The task is captured by value: the store's signal may replace m_candidates while the
        // call still runs.
        connect(move, &QAbstractButton::clicked, this, [this, item] {
            Haptics::shared().confirm();
            m_store.demoteToIdea(item);
        });
        auto* keep = new TechButton(QStringLiteral("Keep"), TechButton::Tone::secondary, true, false, entry);
        keep->setToolTip(QStringLiteral("Keep it on the list \u2014 not asked again for a fortnight"));
        keep->setAccessibleName(QStringLiteral("Keep on the task list"));
        connect(keep, &QAbstractButton::clicked, this, [this, item] {
            Haptics::shared().tap();
            m_store.keepTask(item);
        });
        // Both lists grow once per task in the same order, so index i in either belongs to
        // m_candidates[i].
        m_move << move;
        m_keep << keep;
        actions->addWidget(move);
        actions->addWidget(keep);
        actions->addStretch(1);
        if (item.project) {
            // The index is held to 0 to 6 before the lookup: -1 takes the first ink, 9 the
            // seventh. The ink table therefore needs at least seven entries.
            const Color dot = OV::projectInks()[std::size_t(std::clamp(palette.index(*item.project), 0, 6))];
            actions->addWidget(new TechChip(*item.project, OV::whisper(), OV::ash(), false, std::nullopt, dot, true, entry));
        }
        lines->addLayout(actions);
        rowColumn->addWidget(entry);
    }
    // Three or more rows get the fixed height; a deck that scrolls itself takes them all directly,
    // so no scroll area sits inside another.
    if (m_candidates.size() > 2 && !m_deckScrolls) {
        m_scroll = new QScrollArea(panel);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_scroll->setFixedHeight(180);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setAccessibleName(QStringLiteral("Tasks still carrying"));
        m_scroll->setWidget(rows);
        // Has to follow setWidget, which turns the background fill on for the widget it takes
        // over.
        rows->setAutoFillBackground(false);
        column->addWidget(m_scroll);
    } else {
        column->addWidget(rows);
    }
    // The cast relies on the constructor having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addWidget(panel);
}

} // namespace corvantis
