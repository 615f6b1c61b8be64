/*
 * Builds the two beats that plan the day: one sets the daily capacity on a dial, the other takes
 * the first tasks and shows how they would fill that capacity. An edit in a task row reaches
 * refreshReadout(), which gathers all the drafts, has OnboardingDraft::preview() plan them and
 * updates the summary, the finish and the strip. The beats write to the store only when continue
 * is pressed. A refused write keeps the beat in place, so the advance callback runs only on skip
 * or once the needed writes were accepted.
 */
#include "ui/onboarding/PlanBeats.h"

#include "planning/Scheduler.h"
#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/Fields.h"
#include "ui/controls/Indicators.h"
#include "ui/controls/OpenForPerson.h"
#include "ui/controls/StepDial.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/onboarding/BeatClock.h"
#include "ui/task/VaultNoticeView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace corvantis {

namespace {

// The range of 0 to 1440 is applied before the narrowing to int, so a huge stored capacity cannot
// overflow; 2000 becomes 1440.
int clampedMinutes(qint64 minutes)
{
    return int(std::clamp<qint64>(minutes, 0, 24 * 60));
}

// One segment per whole half hour of a capacity, never none.
int segmentsFor(qint64 capacityMinutes)
{
    // Integer division drops the remainder: 100 minutes give 3 segments, while 0 to 29 minutes are
    // raised to 1.
    return int(std::max<qint64>(1, capacityMinutes / 30));
}

} // namespace

CapacityBeat::CapacityBeat(ScheduleStore& store, std::function<void()> advance, QWidget* parent)
    : OnboardingScaffold(QStringLiteral("HOW MANY HOURS TODAY"), parent), m_store(store), m_advance(std::move(advance))
{
    content()->addWidget(OnboardingText::label(
        QStringLiteral("Not how many you'd like. Meetings, lunch and the commute don't count."), 12, OV::smoke(), this));
    m_dial = new StepDial(QStringLiteral("per day"), clampedMinutes(store.context().dailyCapacityMinutes), 30, 720, 30,
                          [](int minutes) { return DurationParser::format(minutes); }, this);
    m_dial->setMaximumWidth(320);
    // The value is the answer to the beat's question: it reads as firmly as the question.
    m_dial->setProminent(true);
    content()->addWidget(m_dial);
    // Counted from the dial rather than from the store, so the strip matches the value the person
    // sees.
    m_segments = segmentsFor(m_dial->value());
    m_strip = new GlyphStrip(0, m_segments, 9, 0.34, false, this);
    m_strip->setObjectName(QStringLiteral("capacityStrip"));
    content()->addWidget(m_strip);
    auto* line = new InkLabel(QStringLiteral("One segment per half hour \u00b7 your tasks light it next."), OV::whisper(), this);
    line->setFont(Typeface::system(11));
    content()->addWidget(line);
    m_notice = new VaultNoticeView(store, this);
    content()->addWidget(m_notice);

    m_skip = new TechButton(QStringLiteral("skip"), TechButton::Tone::secondary, true, false, this);
    m_continue = new TechButton(QStringLiteral("continue"), TechButton::Tone::primary, true, false, this);
    controls()->addWidget(m_skip);
    controls()->addWidget(m_continue);

    connect(m_dial, &StepDial::committed, this, [this] {
        // From the first committed change on, follow() leaves the dial alone, so a capacity
        // arriving later cannot replace the person's choice.
        m_touched = true;
        rebuildStrip();
    });
    connect(&store, &ScheduleStore::contextChanged, this, &CapacityBeat::follow);
    // Skip moves on without writing, even when the dial has been moved.
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        m_advance();
    });
    connect(m_continue, &QAbstractButton::clicked, this, &CapacityBeat::commit);
}

void CapacityBeat::follow()
{
    if (m_touched)
        return;
    m_dial->setValue(clampedMinutes(m_store.context().dailyCapacityMinutes));
    rebuildStrip();
}

void CapacityBeat::rebuildStrip()
{
    // The segments slide to the new count as the dial moves.
    m_segments = segmentsFor(m_dial->value());
    m_strip->setSegments(m_segments, Motion::sweep());
}

void CapacityBeat::commit()
{
    // Written only when the person moved the dial to a value memory.md does not hold already:
    // an untouched dial says nothing, and a capacity another device set meanwhile stays.
    const int chosen = m_dial->value();
    // With 240 stored, a dial moved to 300 writes 300; a dial moved away and back to 240 writes
    // nothing and still goes on to the next beat.
    if (m_touched && chosen != m_store.context().dailyCapacityMinutes) {
        if (!m_store.setCapacity(chosen))
            return; // the store's notice says why; the dial keeps its value for another try
    }
    Haptics::shared().confirm();
    m_advance();
}

// The row keeps its own copy of the draft current. Both the field and the chips store their change
// in m_draft and refresh the line before they emit edited(), so a slot that calls draft() already
// reads the new value.
DraftRow::DraftRow(const OnboardingDraft& draft, QWidget* parent) : QWidget(parent), m_draft(draft)
{
    // The field with its task line under it, the effort chips beside both: the line stays next
    // to what it spells out, and a row is no taller than its chips.
    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_field = new TechField(QStringLiteral("Something you need to do today"), 14, false, this);
    m_field->setMaximumWidth(420);
    // Filled before textChanged is connected below, so the starting title does not emit edited().
    m_field->setText(draft.title);
    column->addWidget(m_field);
    m_line = new InkLabel(QString(), OV::whisper(), this);
    m_line->setFont(Typeface::monospaced(11));
    m_line->setObjectName(QStringLiteral("taskLine"));
    // A long title wraps its line under the field instead of widening the row past the card.
    m_line->setWordWrap(true);
    column->addWidget(m_line);
    column->addStretch(1);
    top->addLayout(column, 1);
    ChipRow::Config chips;
    chips.label = QStringLiteral("effort");
    for (const char* e : {"15m", "30m", "1h", "2h"})
        chips.options.append({QString::fromLatin1(e), QString::fromLatin1(e)});
    chips.emptyText = QStringLiteral("none");
    chips.wraps = false;
    m_chips = new ChipRow(chips, QVariant(draft.effort), this);
    top->addWidget(m_chips, 0, Qt::AlignTop);
    // No signal has fired yet, so the line has to be filled once by hand.
    refreshLine();

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_draft.title = text;
        refreshLine();
        emit edited();
    });
    connect(m_chips, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> selection) {
        // A cleared selection falls back to 30m, the effort a new draft starts with, so the task
        // line still carries one.
        m_draft.effort = selection ? selection->toString() : QStringLiteral("30m");
        refreshLine();
        emit edited();
    });
}

QString DraftRow::shownLine() const
{
    return m_line->text();
}

// A title of nothing but blanks counts as none, because hasTitle() tests the trimmed text; the row
// then shows the bare checkbox in the placeholder colour.
void DraftRow::refreshLine()
{
    // The line blends into its new text as the title or the effort changes.
    if (m_draft.hasTitle())
        m_line->blendTo(m_draft.taskLine(), OV::whisper(), Motion::crisp());
    else
        m_line->blendTo(QStringLiteral("- [ ] "), OV::placeholder(), Motion::crisp());
}

TasksBeat::TasksBeat(ScheduleStore& store, bool prefill, std::function<void(const QString& path)> open,
                     std::function<void()> advance, QWidget* parent)
    : OnboardingScaffold(QStringLiteral("WHAT'S ON YOUR PLATE"), parent), m_store(store), m_advance(std::move(advance))
{
    // The readout: the summary, the finish and the day's strip.
    auto* readout = new QVBoxLayout;
    readout->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(20);
    m_summary = new StencilLabel(QString(), 9, QFont::Medium, OV::smoke(), this);
    m_summary->setObjectName(QStringLiteral("summary"));
    top->addWidget(m_summary, 0, Qt::AlignBottom);
    top->addStretch(1);
    auto* finish = new QVBoxLayout;
    finish->setSpacing(4);
    m_finish = new DotMatrixReadout(QStringLiteral("--:--"), DotScale{3.2, 1.8, 4.4}, DotInk::burnInk(), std::nullopt,
                                    true, 0.45, this);
    finish->addWidget(m_finish, 0, Qt::AlignRight);
    m_finishLabel = new StencilLabel(QStringLiteral("done by"), 9, QFont::Medium, OV::smoke(), this);
    finish->addWidget(m_finishLabel, 0, Qt::AlignRight);
    top->addLayout(finish);
    readout->addLayout(top);
    // The single segment lasts only until refreshReadout(), called at the end of this constructor,
    // sets the real count and load.
    m_strip = new GlyphStrip(0, 1, 9, 0.34, true, this);
    m_strip->setObjectName(QStringLiteral("loadStrip"));
    readout->addWidget(m_strip);
    content()->addLayout(readout);

    m_rowBox = new QVBoxLayout;
    m_rowBox->setSpacing(20);
    // Without samples the list holds three default drafts, each with an empty title and the effort
    // 30m.
    const QList<OnboardingDraft> start = prefill ? OnboardingDraft::samples() : QList<OnboardingDraft>(3);
    for (const OnboardingDraft& d : start) {
        auto* row = new DraftRow(d, this);
        m_rows.append(row);
        m_rowBox->addWidget(row);
        // An edit in one row recomputes the whole readout, since the drafts are planned together
        // and one can change whether another fits.
        connect(row, &DraftRow::edited, this, &TasksBeat::refreshReadout);
    }
    content()->addLayout(m_rowBox);

    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(8);
    auto* where = new InkLabel(QStringLiteral("This is ~/scheduler/todos.md \u2014 open it in any editor"), OV::whisper(), this);
    where->setFont(Typeface::system(11));
    fileRow->addWidget(where);
    m_open = new TechButton(QStringLiteral("Open"), TechButton::Tone::secondary, true, true, this);
    m_open->setAccessibleName(QStringLiteral("Open todos.md"));
    fileRow->addWidget(m_open);
    fileRow->addStretch(1);
    content()->addLayout(fileRow);
    m_notice = new VaultNoticeView(store, this);
    content()->addWidget(m_notice);

    m_skip = new TechButton(QStringLiteral("skip"), TechButton::Tone::secondary, true, false, this);
    // Starts disabled; refreshReadout() enables it as soon as a row has a title.
    m_continue = new TechButton(QStringLiteral("continue"), TechButton::Tone::primary, false, false, this);
    controls()->addWidget(m_skip);
    controls()->addWidget(m_continue);

    connect(m_open, &QAbstractButton::clicked, this, [this, open = std::move(open)] {
        const QString path = m_store.schedulerDir() + QStringLiteral("/todos.md");
        // Calling an empty std::function throws, so it is tested first and OpenForPerson takes
        // over when no callback was given.
        if (open)
            open(path);
        else
            OpenForPerson::file(m_open, path);
    });
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        m_advance();
    });
    connect(m_continue, &QAbstractButton::clicked, this, &TasksBeat::write);
    connect(&store, &ScheduleStore::contextChanged, this, &TasksBeat::refreshReadout);
    // The plan and the finish are reckoned from the present moment, so they go stale as time
    // passes even when nothing is typed.
    connect(&store, &ScheduleStore::nowChanged, this, &TasksBeat::refreshReadout);
    refreshReadout();
}

void TasksBeat::begin()
{
    // Only an untitled first row is given the focus; when the beat opens with samples, no field
    // takes it.
    if (!m_rows.isEmpty() && !m_rows.first()->draft().hasTitle()) {
        DraftRow* first = m_rows.first();
        BeatClock::after(0.05, first, [first] { first->field()->setFocus(Qt::OtherFocusReason); });
    }
}

QList<OnboardingDraft> TasksBeat::drafts() const
{
    QList<OnboardingDraft> out;
    for (DraftRow* row : m_rows)
        out.append(row->draft());
    return out;
}

QString TasksBeat::summaryText(const OnboardingDraft::Preview& preview, qint64 capacityMinutes)
{
    QString text = DurationParser::format(preview.plannedMinutes) + QStringLiteral(" planned / ")
                   + DurationParser::format(capacityMinutes) + QStringLiteral(" capacity");
    // Left off at zero, so the summary of a plan that fits ends at the capacity.
    if (preview.wontFit >= 1)
        text += QStringLiteral(" \u00b7 ") + QString::number(preview.wontFit) + QStringLiteral(" won't fit today");
    return text;
}

QString TasksBeat::summary() const
{
    return m_summary->text();
}

QString TasksBeat::finishText() const
{
    return m_finish->text();
}

QString TasksBeat::finishLabel() const
{
    return m_finishLabel->text();
}

double TasksBeat::shownLoad() const
{
    return m_load;
}

void TasksBeat::refreshReadout()
{
    const QList<OnboardingDraft> all = drafts();
    const MemoryContext& context = m_store.context();
    // Read once, so the plan and the finish time start from the same moment.
    const QDateTime now = m_store.now();
    const OnboardingDraft::Preview p = OnboardingDraft::preview(all, context, now);
    m_summary->setText(summaryText(p, context.dailyCapacityMinutes));
    // With no minutes planned there is no finish to name, so the readout goes back to dashes. This
    // also covers titled drafts that the planner leaves out of today.
    if (p.plannedMinutes >= 1) {
        // The planned minutes are laid end to end from now, and addSecs() takes seconds: 105
        // minutes are 6300 seconds, so at 14:00 the finish is 15:45.
        const QDateTime finish = now.addSecs(p.plannedMinutes * 60);
        m_finish->setText(Scheduler::wheelsDownReadout(now, finish));
        m_finishLabel->setText(Scheduler::wheelsDownDayOffset(now, finish) < 1 ? QStringLiteral("done by")
                                                                                : QStringLiteral("until done"));
    } else {
        m_finish->setText(QStringLiteral("--:--"));
        m_finishLabel->setText(QStringLiteral("done by"));
    }
    // The strip sweeps to the new load; a new capacity slides its segments to the new count.
    m_strip->setSegments(segmentsFor(context.dailyCapacityMinutes), Motion::sweep());
    m_strip->setProgress(p.load);
    // Kept as preview() worked it out, with no cap at 1: 300 planned minutes over a capacity of
    // 240 would be kept as 1.25.
    m_load = p.load;
    // One titled row is enough, even when its task won't fit today, because continue writes tasks
    // and does not depend on the plan.
    m_continue->setEnabled(std::any_of(all.begin(), all.end(), [](const OnboardingDraft& d) { return d.hasTitle(); }));
}

// Each round writes the first titled row and removes it once the store has accepted it. A retry
// after a refusal therefore begins with the refused row and does not write the earlier ones twice.
void TasksBeat::write()
{
    // One write per task, in the rows' order; a refusal stops here with the rest still listed
    // for another try, and the starter lines stay until every task is in.
    const QList<OnboardingDraft> all = drafts();
    // Without this check a list with no titles would fall straight through the loop, clear the
    // starter lines and advance with nothing written.
    if (std::none_of(all.begin(), all.end(), [](const OnboardingDraft& d) { return d.hasTitle(); }))
        return;
    for (;;) {
        // The search starts again each round because erase() below invalidates the iterator.
        // Untitled rows are passed over and stay where they are.
        auto it = std::find_if(m_rows.begin(), m_rows.end(), [](DraftRow* r) { return r->draft().hasTitle(); });
        if (it == m_rows.end())
            break;
        // The store is given the raw task, without the checkbox prefix that taskLine() adds for
        // the line under the field.
        if (!m_store.addTask((*it)->draft().rawTask())) {
            // The rows written before the refusal are gone; what is left is counted at once.
            refreshReadout();
            return;
        }
        // The pointer is copied out first, since the iterator can't be used after erase().
        DraftRow* written = *it;
        m_rows.erase(it);
        written->hide();
        // The row has already left m_rows, so drafts() no longer counts it; hide() takes it off
        // the screen at once, while the deletion waits for the event loop.
        written->deleteLater();
    }
    // No titled row is left by now, so this also disables continue before the beat moves on.
    refreshReadout();
    m_store.clearStarterPlaceholders();
    Haptics::shared().confirm();
    m_advance();
}

} // namespace corvantis
