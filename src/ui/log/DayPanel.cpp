/*
 * Builds one day of the log as a header button over a fold whose rows exist only while the day is
 * open or still folding away. The open flag and the set of unfolded notes are the lasting state;
 * rows are thrown away and built again from the day whenever it changes or opens. The hashes let a
 * log key or row id find the live widgets, and are emptied before each rebuild and on folding.
 * Toggling an entry's notes is the exception to rebuilding: it swaps that entry's head in place
 * and moves its fold. Reopening goes to the store, and a changed day comes back through setDay().
 */
#include "ui/log/DayPanel.h"

#include "agentrecords/CallRules.h"
#include "records/DurationParser.h"
#include "records/TaskSteps.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/FoldBox.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/TechChip.h"
#include "ui/design/Transition.h"
#include "ui/design/Typeface.h"
#include "ui/diagrams/BodyText.h"
#include "ui/log/LogPieces.h"
#include "ui/log/LogRows.h"
#include "ui/log/LogStats.h"
#include "ui/task/StepLine.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvantis {

namespace {

const DotScale kSmallDots{1.6, 1.0, 2.4};

// A time readout, nudged down to sit on the first line of the text beside it.
QWidget* timeReadout(const QString& text, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 2, 0, 0);
    box->addWidget(new DotMatrixText(text, kSmallDots, DotInk::solid(OV::smoke()), std::nullopt, false, 1, holder));
    // The stretch takes the spare height of a tall row, so the readout stays level with the first
    // line of a wrapped title.
    box->addStretch(1);
    holder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return holder;
}

QWidget* noteLine(const QString& note, bool folded, QWidget* parent)
{
    // A note that parses as a step keeps its done state in a step line, folded or not; only other
    // notes reach the plain text branches below.
    if (const auto step = TaskSteps::parse(note)) {
        auto* line = new StepLine(step->done, step->text, OV::smoke(), folded, parent);
        // Unfolded notes can be selected as text, steps as well as plain lines.
        line->setSelectable(!folded);
        return line;
    }
    if (folded) {
        auto* line = new InkLabel(note, OV::whisper(), parent);
        line->setFont(Typeface::system(12));
        // An ignored width lets the layout squeeze a long preview instead of letting the note
        // widen the whole panel.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return line;
    }
    return new BodyText(note, Typeface::system(12), OV::smoke(), 3, BodyText::Sizing::fitsContent, std::nullopt, parent);
}

} // namespace

DayPanel::DayPanel(ScheduleStore& store, const DoneDay& day, int capacity, bool isToday, bool open,
                   const QSet<QString>& openNotes, QWidget* parent)
    : BezelPanel(std::nullopt, OV::carbon(), isToday, parent), m_store(store), m_day(day), m_capacity(capacity),
      m_isToday(isToday), m_open(open), m_openNotes(openNotes)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_header = new PlainButton(this);
    auto* head = new QVBoxLayout(m_header);
    head->setContentsMargins(12, 12, 12, 12);
    head->setSpacing(12);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    m_label = new StencilLabel(QString(), 11, QFont::DemiBold, OV::smoke(), m_header);
    line->addWidget(m_label, 0, Qt::AlignVCenter);
    line->addStretch(1);
    m_burned = new DotMatrixText(QString(), kSmallDots, DotInk::solid(OV::chalk()), std::nullopt, false, 1, m_header);
    line->addWidget(m_burned, 0, Qt::AlignVCenter);
    auto* dot = new InkLabel(QStringLiteral("\u00B7"), OV::whisper(), m_header);
    dot->setFont(Typeface::monospaced(9.5, QFont::Medium));
    line->addWidget(dot, 0, Qt::AlignVCenter);
    m_count = new DotMatrixText(QString(), kSmallDots, DotInk::solid(OV::smoke()), std::nullopt, false, 1, m_header);
    line->addWidget(m_count, 0, Qt::AlignVCenter);
    head->addLayout(line);
    m_strip = new GlyphStrip(0, 28, 5, 0.34, false, m_header);
    head->addWidget(m_strip);
    // Comes after the header's children exist; toggleNotes() makes the same call again once it has
    // replaced a button's head.
    m_header->adoptChildren();
    m_column->addWidget(m_header);
    connect(m_header, &QAbstractButton::clicked, this, &DayPanel::toggleOpen);

    // The fold starts empty but already in its open or folded state; rebuildBody() at the end of
    // the constructor fills it if the day is open.
    m_fold = new FoldBox(nullptr, Motion::glide(), m_open, FoldBox::fadingInPlace, this);
    m_column->addWidget(m_fold);
    // Folded away, the rows go: a long log keeps only the days a person opened.
    connect(m_fold, &FoldBox::settled, this, [this](bool open) {
        // Both flags are checked because the day may have been opened again before a folding
        // reports that it settled. Dropping the content then would empty an open day.
        if (!open && !m_open)
            m_fold->setContent(nullptr);
    });

    refreshHeader();
    rebuildBody();
}

void DayPanel::setDay(const DoneDay& day, int capacity, bool isToday)
{
    // An unchanged day leaves the rows alone, so a refresh caused by something else does not throw
    // away widgets that are in use or still unfolding.
    if (day == m_day && capacity == m_capacity && isToday == m_isToday)
        return;
    m_day = day;
    m_capacity = capacity;
    m_isToday = isToday;
    setLit(isToday);
    refreshHeader();
    // Unfolded notes survive the rebuild, because m_openNotes holds log keys rather than widgets
    // and entryRow() looks each key up again.
    rebuildBody();
}

QString DayPanel::label() const
{
    return DayLabel::text(m_day.date);
}

QString DayPanel::burnedText() const
{
    return DurationParser::format(LogStats::burned(m_day)).toUpper();
}

QString DayPanel::countText() const
{
    return QString::number(m_day.entries.size());
}

double DayPanel::stripProgress() const
{
    // The floor of 1 keeps a zero or negative capacity from dividing by zero or turning the sign.
    // 135 minutes against 360 gives 0.375; a day over capacity gives more than 1, as nothing is
    // clamped here.
    return double(LogStats::burned(m_day)) / double(std::max(m_capacity, 1));
}

void DayPanel::refreshHeader()
{
    m_label->setText(label());
    m_label->setColor(m_isToday ? OV::bone() : OV::smoke());
    m_burned->setText(burnedText());
    m_count->setText(countText());
    m_strip->setProgress(stripProgress());
    m_header->setAccessibleName(label());
    // Puts the whole header into one spoken phrase, such as "2H 15M logged, 3 tasks, hidden". Only
    // a count of exactly 1 reads "task", so an empty day says "0 tasks".
    m_header->setAccessibleDescription(burnedText() + QStringLiteral(" logged, ") + countText()
                                       + (m_day.entries.size() == 1 ? QStringLiteral(" task") : QStringLiteral(" tasks"))
                                       + (m_open ? QStringLiteral(", shown") : QStringLiteral(", hidden")));
}

void DayPanel::toggleOpen()
{
    Haptics::shared().tick();
    // The flag flips before anything reads it: refreshHeader() words the new state, rebuildBody()
    // returns early while it is false, and the settled handler compares against it.
    m_open = !m_open;
    refreshHeader();
    // Opening builds the rows first, so they unfold; folding leaves them to fold away.
    if (m_open)
        rebuildBody();
    else
        clearRows();
    m_fold->setOpen(m_open);
    updateGeometry();
}

// Records the new state first and touches widgets second, so the choice is kept even when the
// entry has no row at the moment. With a row, only the head is rebuilt; the notes below stay the
// same widgets and just fold.
void DayPanel::toggleNotes(const QString& logKey)
{
    Haptics::shared().tick();
    const bool open = !m_openNotes.contains(logKey);
    if (open)
        m_openNotes.insert(logKey);
    else
        m_openNotes.remove(logKey);
    PlainButton* button = m_notes.value(logKey);
    FoldBox* fold = m_noteFolds.value(logKey);
    if (!button || !fold)
        return; // the day is folded: the entry opens as remembered when it is shown
    const DoneEntry entry = m_entries.value(logKey);
    // The head changes in place (the chip lights, the preview gives way to the notes) and fades
    // across while the notes unfold below it.
    Transition::crossFade(button, Motion::glide());
    QLayout* inside = button->layout();
    // takeAt() hands over the layout item, so it is deleted here, while the old head it held is a
    // child of the button and goes through deleteLater(). Hiding the head first keeps it from
    // showing along with its replacement until the event loop deletes it.
    while (QLayoutItem* item = inside->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // Built from the entry stored by entryRow(), with the new state deciding between the lit chip
    // and the preview.
    inside->addWidget(entryHead(entry, open, button));
    button->adoptChildren();
    describeNotesButton(button, entry, open);
    fold->setOpen(open);
}

void DayPanel::reopen(const DoneEntry& entry)
{
    Haptics::shared().tap();
    // The store needs the day's date beside the entry to find it in the log. No row is changed
    // here, so a refusal leaves the panel as it was.
    m_store.uncomplete(entry, m_day.date);
}

// Forgets the lookups but deletes no widget: when the day folds, its rows must stay visible until
// the fold settles. From here on the lookups return null, which toggleNotes() checks for.
void DayPanel::clearRows()
{
    m_rows.clear();
    m_reopen.clear();
    m_notes.clear();
    m_noteFolds.clear();
    m_entries.clear();
}

// Builds every row anew from m_day. A folded day stops after clearing the lookups and leaves the
// fold's content alone, since it may still be folding away.
void DayPanel::rebuildBody()
{
    clearRows();
    if (!m_open) {
        updateGeometry();
        return;
    }
    // Made without a parent and filled completely before the fold receives it, so the fold goes
    // from the old rows to the new ones in one step.
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Entries and calls come merged into one sequence. Each row is stored under its row id, which
    // covers both kinds, while the other hashes use the log key and hold entries only.
    for (const LogRow& row : LogRow::merge(m_day.entries, m_day.calls)) {
        QWidget* w = row.kind == LogRow::Kind::entry ? entryRow(row.entry, body) : callRow(row.call, body);
        m_rows.insert(row.id(), w);
        rows->addWidget(w);
    }
    // The closing line belongs to no entry or call, so it gets no id and does not appear in
    // rowIds().
    if (m_day.closed) {
        auto* closed = new QWidget(body);
        auto* line = new QHBoxLayout(closed);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(8);
        line->addWidget(new GlyphPip(true, DotInk::solid(OV::smoke()), 4, closed), 0, Qt::AlignVCenter);
        line->addWidget(new StencilLabel(QStringLiteral("Closed ") + *m_day.closed, 9, QFont::Medium, OV::smoke(), closed), 1);
        rows->addWidget(closed);
    }
    // The old rows may be in the middle of handling the click that led here: the fold lets them
    // go once that is over.
    m_fold->setContent(body);
    updateGeometry();
}

// Shared by entryRow() and toggleNotes(), so the tooltip and the accessible texts change together
// with the fold. The tooltip names what a click will do, the description what is showing now.
void DayPanel::describeNotesButton(PlainButton* button, const DoneEntry& entry, bool open) const
{
    button->setToolTip(open ? QStringLiteral("Hide the notes logged with this task")
                            : QStringLiteral("Show the notes logged with this task"));
    button->setAccessibleName(entry.title);
    button->setAccessibleDescription(LogStats::noteCount(entry) + (open ? QStringLiteral(", shown") : QStringLiteral(", hidden")));
    button->setWhatsThis(open ? QStringLiteral("Hides the notes") : QStringLiteral("Shows the notes"));
}

// Lays out time, text and Reopen side by side. An entry without notes gets a bare head; one with
// notes gets its head inside a button, with a fold for the notes beneath it.
QWidget* DayPanel::entryRow(const DoneEntry& entry, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    // An entry logged without a time shows dashes of the same form, so its row still has a readout
    // in the time column.
    line->addWidget(timeReadout(entry.at.value_or(QStringLiteral("--:--")), row), 0, Qt::AlignTop);

    const QString key = entry.logKey();
    const bool notesOpen = m_openNotes.contains(key);
    auto* column = new QVBoxLayout;
    // The notes keep their distance from the head inside their fold, so a folded entry has none.
    column->setSpacing(0);
    if (entry.notes.isEmpty()) {
        column->addWidget(entryHead(entry, false, row));
    } else {
        auto* button = new PlainButton(row);
        auto* inside = new QVBoxLayout(button);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->addWidget(entryHead(entry, notesOpen, button));
        button->adoptChildren();
        describeNotesButton(button, entry, notesOpen);
        // The key is captured by value because the click comes long after this call, when the
        // entry reference may no longer be valid. The Reopen button below copies the whole entry
        // for the same reason.
        connect(button, &QAbstractButton::clicked, this, [this, key] { toggleNotes(key); });
        m_notes.insert(key, button);
        column->addWidget(button);

        auto* notes = new QWidget;
        auto* list = new QVBoxLayout(notes);
        list->setContentsMargins(0, 8, 0, 0);
        list->setSpacing(8);
        for (const QString& note : entry.notes)
            list->addWidget(noteLine(note, false, notes));
        auto* fold = new FoldBox(notes, Motion::glide(), notesOpen, FoldBox::fadingInPlace, row);
        m_noteFolds.insert(key, fold);
        column->addWidget(fold);
    }
    // Kept so that toggleNotes() can build the head again from the key alone.
    m_entries.insert(key, entry);
    line->addLayout(column, 1);

    auto* reopen = new TechButton(QStringLiteral("Reopen"), TechButton::Tone::secondary, true, true, row);
    reopen->setToolTip(QStringLiteral("Reopen this task"));
    reopen->setAccessibleDescription(entry.title);
    connect(reopen, &QAbstractButton::clicked, this, [this, entry] { this->reopen(entry); });
    m_reopen.insert(key, reopen);
    line->addWidget(reopen, 0, Qt::AlignTop);
    return row;
}

// Makes the part of an entry that depends on whether its notes are open, which is why it is a
// separate widget that can be replaced. Title, project and effort come out the same either way.
QWidget* DayPanel::entryHead(const DoneEntry& entry, bool isOpen, QWidget* parent)
{
    auto* head = new QWidget(parent);
    auto* column = new QVBoxLayout(head);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    auto* title = new InkLabel(entry.title, OV::chalk(), head);
    title->setFont(Typeface::system(13, QFont::Medium));
    title->setWordWrap(true);
    column->addWidget(title);

    // The project can be absent or present but empty, and neither gets a chip. The chip line
    // itself is left out when project, effort and notes are all missing.
    const bool hasProject = entry.project && !entry.project->isEmpty();
    if (hasProject || !entry.effort.isEmpty() || !entry.notes.isEmpty()) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(5);
        if (hasProject) {
            // The palette turns the project's name into a slot and the slot picks the ink, so
            // index() has to stay within the range of projectInks().
            const int slot = ProjectPalette::of(this).index(*entry.project);
            chips->addWidget(new TechChip(*entry.project, OV::smoke(), OV::ash(), false, std::nullopt,
                                          OV::projectInks()[std::size_t(slot)], true, head));
        }
        if (!entry.effort.isEmpty())
            chips->addWidget(new TechChip(entry.effort, OV::smoke(), OV::ash(), false, std::nullopt, std::nullopt, false, head));
        if (!entry.notes.isEmpty()) {
            chips->addWidget(isOpen ? new TechChip(LogStats::noteCount(entry), OV::bone(), OV::bone(), true, std::nullopt,
                                                   std::nullopt, false, head)
                                    : new TechChip(LogStats::noteCount(entry), OV::smoke(), OV::ash(), false, std::nullopt,
                                                   std::nullopt, false, head));
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }
    // Previews only the first note while folded: notes "a" and "b" show "a" here and a chip
    // counting both. Opened, the preview would repeat the first line of the fold, so it is
    // dropped.
    if (!isOpen && !entry.notes.isEmpty())
        column->addWidget(noteLine(entry.notes.first(), true, head));
    return head;
}

// A call can be neither reopened nor unfolded, so its row is only a time and one line of text: who
// called, the title and the outcome, parted by dots.
QWidget* DayPanel::callRow(const CallLogEntry& call, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    line->addWidget(timeReadout(call.time, row), 0, Qt::AlignTop);
    const QString dot = QStringLiteral(" \u00B7 ");
    auto* text = new SpanText({{CallRules::agentDisplayName(call.agent) + QStringLiteral(" called you"), OV::smoke()},
                               {dot, OV::whisper()},
                               {call.title, OV::smoke()},
                               {dot, OV::whisper()},
                               {CallLogWords::outcome(call), OV::whisper()}},
                              Typeface::system(12), row);
    line->addWidget(text, 1);
    return row;
}

QStringList DayPanel::rowIds() const
{
    QStringList ids;
    if (!m_open)
        return ids;
    // Merged afresh rather than read from m_rows, because a QHash keeps no order and callers get
    // the ids as the rows are shown.
    for (const LogRow& row : LogRow::merge(m_day.entries, m_day.calls))
        ids << row.id();
    return ids;
}

TechButton* DayPanel::reopenButton(const QString& logKey) const
{
    // Null for an unknown key and for each key while the day is folded; the other lookups below
    // behave alike.
    return m_reopen.value(logKey);
}

PlainButton* DayPanel::notesButton(const QString& logKey) const
{
    // Also null for an entry that has no notes, since entryRow() makes no button for it.
    return m_notes.value(logKey);
}

QWidget* DayPanel::rowWidget(const QString& rowId) const
{
    return m_rows.value(rowId);
}

FoldBox* DayPanel::notesFold(const QString& logKey) const
{
    return m_noteFolds.value(logKey);
}

} // namespace corvantis
