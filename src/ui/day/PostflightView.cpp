#include "ui/day/PostflightView.h"

#include "records/DurationParser.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/Fields.h"
#include "ui/day/DayCardKit.h"
#include "ui/design/Casing.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/TechChip.h"
#include "ui/design/Typeface.h"
#include "ui/task/SheetHost.h"
#include "ui/task/VaultNoticeView.h"
#include "ui/task/WrappedText.h"

#include <QBoxLayout>
#include <QScrollArea>

namespace corvantis {

namespace {

constexpr int kSheetWidth = 440;
constexpr int kMinColumn = 84;
constexpr int kStampSpacing = 12;

double dotWidth(const QString& text, const DotScale& s)
{
    const auto c = text.size();
    if (c == 0)
        return 0;
    return double(c) * (5 * (s.dot + s.gap) - s.gap) + double(c - 1) * s.tracking;
}

struct StampColumn {
    QString value;
    QString caption;
    DotInk ink;
};

} // namespace

PostflightView::PostflightView(ScheduleStore& store, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_store(store), m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("postflightSheet"));
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    // The sheet's margin under the close button: where the rows already fill the sheet (a short
    // window), the rows' list gives way, never the space between the button and the edge.
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(12);

    // A refused close keeps the sheet up, so the reason shows here, above the rows.
    m_notice = new VaultNoticeView(store, content);
    column->addWidget(m_notice);
    m_stamp = new QWidget(content);
    auto* stamp = new QHBoxLayout(m_stamp);
    stamp->setContentsMargins(0, 0, 0, 0);
    stamp->setSpacing(kStampSpacing);
    column->addWidget(m_stamp);
    m_note = new WrappedText(QString(), Typeface::system(12), OV::smoke(), content);
    column->addWidget(m_note);
    m_hint = new Hint(QString(), OV::smoke(), content);
    column->addWidget(m_hint);

    m_rowsBox = new QWidget();
    m_rowsBox->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    m_scroll = new QScrollArea(content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Where the rows outgrow the sheet, a thin indicator says the list goes on under the button.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    DayCardKit::thinScrollBars(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_rowsBox);
    // The scroll area fills what it holds; the card's surface shows through instead.
    m_rowsBox->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    m_spacer = new QWidget(content);
    m_spacer->setMinimumHeight(16);
    m_spacer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(m_spacer, 1);

    auto* commit = new CommitButton(QStringLiteral("Close the day"), true, false, content);
    commit->setAccessibleName(QStringLiteral("Close the day"));
    connect(commit, &QAbstractButton::clicked, this, [this] { closeDay(); });
    m_commit = commit;
    column->addWidget(commit);

    // The rows' list takes the sheet's whole height down to the button: set at the height of its
    // own guess, it left the last rows under "Close the day" and the room for them under it.
    m_scaffold = new SheetScaffold(QStringLiteral("End of day"), content, this, SheetScaffold::Fit::fill);
    connect(m_scaffold, &SheetScaffold::closeRequested, this, [this] {
        Haptics::shared().tap();
        if (m_dismiss)
            m_dismiss();
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scaffold);

    for (auto signal : {&ScheduleStore::queueChanged, &ScheduleStore::doneLogChanged, &ScheduleStore::contextChanged,
                        &ScheduleStore::nowChanged})
        connect(&store, signal, this, &PostflightView::refresh);
    refresh();
}

QSize PostflightView::sizeFor(int rows)
{
    if (rows <= 0)
        return {kSheetWidth, 296};
    return {kSheetWidth, std::min(366 + 118 * rows, 620)};
}

QSize PostflightView::preferredSize() const
{
    return sizeFor(int(m_shown.size()));
}

QSize PostflightView::sizeHint() const
{
    return preferredSize();
}

QAbstractButton* PostflightView::closeButton() const
{
    return m_scaffold->closeButton();
}

const PostflightView::Decision* PostflightView::decisionFor(const TodoItem& shown) const
{
    int sameTitle = 0;
    for (const TodoItem& t : m_shown)
        sameTitle += t.title == shown.title ? 1 : 0;
    for (const Decision& d : m_decisions) {
        if (d.asRead.id != shown.id)
            continue;
        // The line it was read from, or the same line moved, when no other line reads like it:
        // a choice never passes to a twin.
        if (d.asRead.lineIndex == shown.lineIndex || (d.twinless && sameTitle == 1 && d.asRead.title == shown.title))
            return &d;
    }
    return nullptr;
}

PostflightView::Choice PostflightView::choiceOf(const TodoItem& task) const
{
    const Decision* d = decisionFor(task);
    return d ? d->choice : Choice::tomorrow;
}

void PostflightView::choose(const TodoItem& task, Choice choice)
{
    int sameTitle = 0;
    for (const TodoItem& t : m_shown)
        sameTitle += t.title == task.title ? 1 : 0;
    bool found = false;
    for (Decision& d : m_decisions) {
        if (d.asRead.id == task.id && d.asRead.lineIndex == task.lineIndex) {
            d.choice = choice;
            found = true;
        }
    }
    if (!found)
        m_decisions.append({task, choice, sameTitle <= 1});
    for (RowParts& row : m_rows) {
        if (row.task.id == task.id && row.task.lineIndex == task.lineIndex)
            restyle(row);
    }
}

QList<ChipRow*> PostflightView::choiceRows() const
{
    QList<ChipRow*> out;
    for (const RowParts& r : m_rows)
        out << r.chips;
    return out;
}

QString PostflightView::hintText() const
{
    return m_hint->text();
}

QStringList PostflightView::stampValues() const
{
    QStringList out;
    for (auto* t : m_stamp->findChildren<DotMatrixText*>()) {
        if (!t->isHidden())
            out << t->text();
    }
    return out;
}

void PostflightView::restyle(RowParts& row)
{
    const bool scrap = choiceOf(row.task) == Choice::scrap;
    row.panel->setLit(scrap);
    row.scrapHint->setVisible(scrap);
    row.chips->setSelection(QVariant(int(choiceOf(row.task))));
}

QWidget* PostflightView::leftoverRow(const TodoItem& task, QWidget* parent)
{
    auto* panel = new BezelPanel(std::nullopt, OV::carbon(), false, parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(8);
    auto* title = new WrappedText(task.title, Typeface::system(13, QFont::Medium), OV::chalk(), panel);
    title->setMaxLines(1);
    titleLine->addWidget(title, 1, Qt::AlignVCenter);
    if (task.carried() >= 3) {
        auto* moved = new TechChip(QStringLiteral("moved %1\u00D7").arg(task.carried()), OV::moved(), OV::ash(), false,
                                   std::nullopt, std::nullopt, true, panel);
        moved->setToolTip(QStringLiteral("Moved %1 times — still worth hauling?").arg(task.carried()));
        titleLine->addWidget(moved, 0, Qt::AlignVCenter);
    }
    if (task.project)
        titleLine->addWidget(DayCardKit::projectChip(*task.project, panel), 0, Qt::AlignVCenter);
    column->addLayout(titleLine);

    ChipRow::Config config;
    config.options = {{int(Choice::tomorrow), QStringLiteral("Tomorrow")},
                      {int(Choice::backlog), QStringLiteral("Backlog")},
                      {int(Choice::scrap), QStringLiteral("Scrap")}};
    config.clearable = false;
    config.emptyText = QStringLiteral("none");
    config.wraps = false;
    auto* chips = new ChipRow(config, QVariant(int(choiceOf(task))), panel);
    chips->setAccessibleName(QStringLiteral("What happens to ") + task.title);
    connect(chips, &ChipRow::selectionWritten, this, [this, task](std::optional<QVariant> v) {
        if (v)
            choose(task, Choice(v->toInt()));
    });
    column->addWidget(chips);
    auto* hint = new Hint(QStringLiteral("Will be deleted when you close the day."), OV::ignition(), panel);
    column->addWidget(hint);

    RowParts parts{task, panel, chips, hint};
    restyle(parts);
    m_rows.append(parts);
    return panel;
}

void PostflightView::rebuildRows()
{
    m_rows.clear();
    DayCardKit::clear(m_rowsLayout);
    for (const TodoItem& task : std::as_const(m_shown))
        m_rowsLayout->addWidget(leftoverRow(task, m_rowsBox));
    m_rowsLayout->addStretch(1);
}

void PostflightView::refresh()
{
    const DayQueue& queue = m_store.queue();
    const QList<TodoItem> today = queue.today;

    // The stamp: done, logged and, from two days on, the streak the close makes.
    qint64 logged = 0;
    for (const TodoItem& t : queue.completedToday)
        logged += t.effortMinutes;
    QList<StampColumn> columns{
        {QString::number(queue.completedToday.size()), QStringLiteral("done"), DotInk::burnInk()},
        {DurationParser::format(logged).toUpper(), QStringLiteral("logged"), DotInk::solid(OV::bone())}};
    const int streak = m_store.streakAfterClosing();
    if (streak >= 2)
        columns.append({QString::number(streak), QStringLiteral("day streak"), DotInk::solid(OV::bone())});
    const int available = kSheetWidth - 40;
    double wide = 0;
    for (const StampColumn& c : columns)
        wide += std::max<double>(kMinColumn, dotWidth(c.value, DayCardKit::largeScale));
    wide += kStampSpacing * double(columns.size() - 1);
    const DotScale scale = wide <= available ? DayCardKit::largeScale : DayCardKit::smallScale;
    auto* stamp = static_cast<QHBoxLayout*>(m_stamp->layout());
    DayCardKit::clear(stamp);
    for (const StampColumn& c : columns) {
        auto* box = new QWidget(m_stamp);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(new DotMatrixText(c.value, scale, c.ink, std::nullopt, false, 1, box), 0, Qt::AlignLeft);
        v->addWidget(new StencilLabel(c.caption, 9, QFont::Medium, OV::smoke(), box), 0, Qt::AlignLeft);
        box->setMinimumWidth(std::max(kMinColumn, int(std::ceil(dotWidth(c.value, scale)))));
        stamp->addWidget(box, 0, Qt::AlignTop);
    }
    stamp->addStretch(1);

    const auto note = m_store.dayNote();
    m_note->setText(note ? note->text : QString());
    m_note->setVisible(note.has_value());
    m_hint->setText(today.isEmpty() ? QStringLiteral("Nothing left — close it out.")
                                    : QString::number(today.size())
                                          + QStringLiteral(" left over — decide what happens to each."));

    if (today != m_shown || m_rows.size() != today.size()) {
        m_shown = today;
        rebuildRows();
        if (SheetHost* host = SheetHost::of(this))
            host->resizeSheet(preferredSize());
    }
    m_scroll->setVisible(!today.isEmpty());
    m_spacer->setVisible(today.isEmpty());
}

bool PostflightView::closeDay()
{
    Haptics::shared().confirm();
    // Every row as the sheet read it, with its choice.
    QList<ScheduleStore::EndOfDayDecision> decisions;
    QList<Decision> kept;
    for (const TodoItem& task : std::as_const(m_shown)) {
        const Decision* d = decisionFor(task);
        if (d)
            kept << Decision{task, d->choice, d->twinless};
        decisions.append({task, d ? d->choice : Choice::tomorrow});
    }
    // A choice other than the default whose line no longer shows as it was read (an agent
    // started or changed that task, or the plan moved it away) would land on a task the person
    // did not see or fall silently back to the default: the close is refused, and the sheet
    // keeps the rows as they read now.
    bool changed = false;
    for (const Decision& d : std::as_const(m_decisions)) {
        bool shown = false;
        for (const Decision& k : std::as_const(kept))
            shown = shown || (k.asRead.id == d.asRead.id && k.asRead.title == d.asRead.title && k.choice == d.choice);
        changed = changed || (!shown && d.choice != Choice::tomorrow);
    }
    m_decisions = kept;
    if (changed) {
        m_store.setVaultNotice(BatchOperations::changedNotice());
        for (RowParts& row : m_rows)
            restyle(row);
        return false;
    }
    if (!m_store.closeDayAsShown(decisions)) {
        // The store re-read the vault: the choices that still name a row now shown stay.
        QList<Decision> still;
        for (const TodoItem& task : std::as_const(m_shown)) {
            if (const Decision* d = decisionFor(task))
                still << Decision{task, d->choice, d->twinless};
        }
        m_decisions = still;
        for (RowParts& row : m_rows)
            restyle(row);
        return false;
    }
    emit dayClosed();
    if (m_dismiss)
        m_dismiss();
    return true;
}

} // namespace corvantis
