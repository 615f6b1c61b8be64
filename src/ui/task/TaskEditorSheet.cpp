/*
 * Edits one task in a sheet: the controls write to draft members, and saving turns these into a
 * set of changes for the store. m_item stays as it was read on opening, because it is both what
 * the draft is compared with and how the store is told which task is meant. Save, cancel and
 * confirmed delete each end in finish(), which sets m_done and lets the host dismiss the sheet; a
 * refused save or delete leaves it open with the reason shown. Paths in m_sessionAdded are files
 * imported during this session, deleted again unless a save hands them to the task.
 */
#include "ui/task/TaskEditorSheet.h"

#include "records/DurationParser.h"
#include "records/Reminder.h"
#include "store/AttachmentService.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/DatePopup.h"
#include "ui/controls/Fields.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/task/SheetHost.h"
#include "ui/task/TaskServices.h"
#include "ui/task/VaultNoticeView.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpacerItem>

namespace corvantis {

namespace {

// Spaces and tabs only; a line break is not a blank here.
QString trimBlanks(const QString& text)
{
    // Two positions close in from the ends and stop when they meet, so empty or wholly blank text
    // gives an empty string. For two spaces, a, a space, b and a tab, from stops at 2 and to at 5,
    // and the three characters in the middle remain.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}

// The C locale keeps digits and layout the same whatever the person's language is. No date becomes
// an empty string, which is how the draft says that the field is unset.
QString dayText(const std::optional<QDate>& date)
{
    return date ? QLocale::c().toString(*date, QStringLiteral("yyyy-MM-dd")) : QString();
}

std::optional<QString> projectOf(const TodoItem& item)
{
    return item.project;
}

// The notes editor: plain text on the well, its placeholder and colours from the tokens.
class NotesEditor : public QPlainTextEdit {
public:
    explicit NotesEditor(QWidget* parent) : QPlainTextEdit(parent)
    {
        setFont(Typeface::system(12));
        setFrameShape(QFrame::NoFrame);
        // Tab moves on to the next control instead of typing a tab, so the sheet can be walked
        // through with the keyboard.
        setTabChangesFocus(true);
        setPlaceholderText(QStringLiteral("Why it matters, links, the next step\u2026"));
        setMinimumHeight(80);
        setMaximumHeight(160);
        setViewportMargins(6, 8, 6, 8);
        document()->setDocumentMargin(0);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        Surface::apply(this, SurfaceRole::well, 10.0);
        viewport()->setAutoFillBackground(false);
        repaletted();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        repaletted();
        QPlainTextEdit::paintEvent(event);
    }
    // Painting a scroll area's viewport arrives here before paintEvent(), so the colours are
    // already right when the base class begins to handle it.
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            repaletted();
        return QPlainTextEdit::viewportEvent(event);
    }

private:
    // Looks the colours up again at each paint, so a change between light and dark needs no
    // separate signal.
    void repaletted()
    {
        const bool dark = ViewEnvironment::isDarkFor(this);
        QPalette pal = palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, OV::chalk().resolve(dark));
        pal.setColor(QPalette::PlaceholderText, OV::placeholder().resolve(dark));
        pal.setColor(QPalette::Highlight, OV::afterburner().resolve(dark));
        pal.setColor(QPalette::HighlightedText, OV::knockout().resolve(dark));
        // Setting a palette asks for another repaint. As this runs during painting, doing so
        // without a real difference would keep the editor repainting without end.
        if (pal != palette())
            setPalette(pal);
    }
};

// The burn outline while files are dragged over the sheet; it never takes a click.
class DropOutline : public QWidget {
public:
    explicit DropOutline(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(0.8);
        // A pen 2 wide covers 1 on either side of its line. Moved in by 1, the line in a sheet 400
        // wide runs from 1 to 399 and the stroke fills 0 to 400, so nothing is cut off at the
        // border.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(QBrush(OV::burn().resolve(r, ViewEnvironment::isDarkFor(this))), 2));
        p.drawRect(r);
    }
};

} // namespace

// Order matters here: the draft members are filled from the task first, since buildContent() reads
// them for the starting values of the controls; the overlays and shortcuts follow, and the Save
// button's state comes last because the button exists only once the footer is built.
TaskEditorSheet::TaskEditorSheet(ScheduleStore& store, const TodoItem& item, QWidget* parent)
    : QWidget(parent), m_store(store), m_item(item)
{
    setObjectName(QStringLiteral("taskEditor"));
    setAcceptDrops(true);
    m_home = TaskServices::of(this).home;
    m_titleText = item.title;
    m_project = projectOf(item).value_or(QString());
    m_effort = DurationParser::format(item.effortMinutes);
    m_deadline = item.deadline;
    m_deferUntil = item.deferUntil;
    m_remindAt = item.remindAt();
    m_priority = item.priority;
    m_attachments = item.attachments();
    // Four kinds of rule have a mode of their own. The other two share the custom mode and differ
    // in what they fill: an interval sets m_repeatEvery, so a step of 3 becomes 3 there, and a
    // list of weekdays fills m_repeatDays. A task without a rule leaves the members at their
    // defaults.
    if (item.repeatRule()) {
        switch (item.repeatRule()->kind) {
        case RepeatRule::Kind::daily: m_repeatMode = RepeatMode::daily; break;
        case RepeatRule::Kind::weekdays: m_repeatMode = RepeatMode::weekdays; break;
        case RepeatRule::Kind::weekly: m_repeatMode = RepeatMode::weekly; break;
        case RepeatRule::Kind::monthly: m_repeatMode = RepeatMode::monthly; break;
        case RepeatRule::Kind::everyDays:
            m_repeatMode = RepeatMode::custom;
            m_repeatEvery = item.repeatRule()->step;
            break;
        case RepeatRule::Kind::days:
            m_repeatMode = RepeatMode::custom;
            for (Weekday d : item.repeatRule()->dayList)
                m_repeatDays.insert(d);
            break;
        }
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget* content = buildContent();
    auto* scaffold = new SheetScaffold(QStringLiteral("Edit task"), content, this, SheetScaffold::Fit::fill);
    connect(scaffold, &SheetScaffold::closeRequested, this, &TaskEditorSheet::cancel);
    outer->addWidget(scaffold);

    // Both overlays are created after the scaffold, so they stack above it. resizeEvent() uses
    // them without a null check, which is why they must exist before the sheet is first shown.
    m_confirm = buildConfirmation();
    m_dropOutline = new DropOutline(this);
    m_dropOutline->hide();

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Works while the focus is in a field or any other child of the sheet, but not elsewhere in
    // the window, where Escape may mean something else.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // Escape takes back one step at a time: with the delete question open it closes only that,
        // and the draft stays.
        if (m_confirm->isVisible())
            m_confirm->hide();
        else
            cancel();
    });
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut. With
    // Ctrl they also save from the notes, where plain Return starts a new line.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* commit = new QShortcut(keys, this);
        commit->setContext(Qt::WidgetWithChildrenShortcut);
        connect(commit, &QShortcut::activated, this, &TaskEditorSheet::save);
    }
    connect(&store, &ScheduleStore::workHoursChanged, this, &TaskEditorSheet::rebuildRemindChoices);
    // The choices and date texts are refreshed as the store's clock moves on, since a sheet may
    // stay open for long. The flag picks the row: true is the deadline, false the snooze date.
    connect(&store, &ScheduleStore::nowChanged, this, [this] {
        rebuildRemindChoices();
        refreshDateRow(true);
        refreshDateRow(false);
    });
    refreshSaveEnabled();
}

// Only finish() sets m_done, so this covers the ways out that pass through neither save, cancel
// nor delete.
TaskEditorSheet::~TaskEditorSheet()
{
    // A sheet that goes without a save (its window closed, its host torn down) leaves no copied
    // file behind that no task line will ever name.
    if (!m_done)
        deleteSessionFiles();
}

// Returns null when there is no window to stand in or the host cannot be made; callers have to
// allow for that.
TaskEditorSheet* TaskEditorSheet::present(ScheduleStore& store, const TodoItem& item, QWidget* anchor)
{
    if (!anchor || !anchor->window())
        return nullptr;
    // Built inside the window so it reads the environment (style, palette, services) there.
    auto* sheet = new TaskEditorSheet(store, item, anchor->window());
    SheetHost* host = SheetHost::present(anchor, sheet, {sheetWidth, sheetHeight});
    if (!host) {
        // The window is already the sheet's parent, so without this delete a sheet that was never
        // shown would live on until the window closes.
        delete sheet;
        return nullptr;
    }
    // Connected here rather than in the constructor because the host exists only now. The sheet
    // just announces that it is done; taking it off the screen is the host's part.
    connect(sheet, &TaskEditorSheet::finished, host, &SheetHost::dismiss);
    sheet->m_title->setFocus(Qt::OtherFocusReason);
    return sheet;
}

QWidget* TaskEditorSheet::buildContent()
{
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(10);
    if (m_item.addedBy() && !m_item.addedBy()->isEmpty())
        column->addWidget(new Hint(QStringLiteral("Added by ") + *m_item.addedBy(), OV::whisper(), content));

    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto* groups = new QVBoxLayout(inner);
    // Room for the groups' shadows inside the clip of the scroll area.
    groups->setContentsMargins(2, 14, 2, 18);
    groups->setSpacing(12);

    m_title = new TechField(QStringLiteral("What needs doing"), 13, false, inner);
    m_title->setAccessibleName(QStringLiteral("Title"));
    m_title->setText(m_titleText);
    // textEdited comes from the person's typing and not from setText(), so filling the field from
    // code does not run this.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_titleText = text;
        refreshSaveEnabled();
    });
    connect(m_title, &TechField::submitted, this, &TaskEditorSheet::save);

    groups->addWidget(group({m_title, buildProjectRow(), buildPriorityRow(), buildEffortRow()}));
    groups->addWidget(group({buildDateRow(QStringLiteral("Deadline"), true),
                             buildDateRow(QStringLiteral("Snooze until"), false), buildRemindRow(),
                             buildRepeatRow()}));
    groups->addWidget(group({buildNotesRow(), buildAttachmentsRow()}));
    groups->addStretch(1);
    scroll->setWidget(inner);
    // Repeated on purpose: QScrollArea::setWidget() switches the background fill on, so the
    // earlier call alone would not last. It must stay after setWidget().
    inner->setAutoFillBackground(false); // the groups stand on the sheet, not on a filled page
    applySoftScrollEdges(scroll->viewport(), 14, 18);
    column->addWidget(scroll, 1);

    // Placed below the scroll area and not inside it, so that a refusal is in view however far the
    // rows are scrolled.
    m_refusal = new InkLabel(QString(), OV::ignition(), content);
    m_refusal->setFont(Typeface::system(12, QFont::Medium));
    m_refusal->setWordWrap(true);
    m_refusal->hide();
    column->addWidget(m_refusal);
    column->addWidget(buildFooter());
    column->addSpacing(16);
    return content;
}

QWidget* TaskEditorSheet::group(const QList<QWidget*>& rows)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(20);
    for (QWidget* row : rows) {
        // The rows arrive with some other parent, such as the sheet. From here on the box owns
        // them and they are destroyed with it.
        row->setParent(box);
        column->addWidget(row);
    }
    Surface::apply(box, SurfaceRole::panel);
    return box;
}

QWidget* TaskEditorSheet::buildProjectRow()
{
    auto* row = new QWidget(this);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QStringList names;
    for (const ProjectInfo& p : m_store.context().projects)
        names << p.name;
    // A task may name a project that the store does not list. It is added as a choice of its own,
    // so that the row can offer the value the task already has. Case is ignored: with home in the
    // list, a task in Home adds nothing.
    if (m_item.project) {
        bool known = false;
        for (const QString& n : names)
            known = known || n.compare(*m_item.project, Qt::CaseInsensitive) == 0;
        if (!known)
            names << *m_item.project;
    }
    ChipRow::Config config;
    config.label = QStringLiteral("Project");
    for (const QString& n : names)
        config.options << ChipRow::Option{n, n};
    config.clearable = true;
    config.emptyText = QStringLiteral("none");
    config.wraps = true;
    config.verbatim = true;
    const ProjectPalette palette = ProjectPalette::of(this);
    // The palette is captured by value, because the function outlives this method. The clamp keeps
    // the index within the inks used here: -1 takes the first and 9 takes the one at 6.
    config.dot = [palette](const QVariant& v) -> std::optional<Color> {
        return OV::projectInks()[std::size_t(std::clamp(palette.index(v.toString()), 0, 6))];
    };
    m_projectRow = new ChipRow(config, m_project.isEmpty() ? std::nullopt : std::optional<QVariant>(m_project), row);
    m_projectField = new TechField(QStringLiteral("Project name (type to add a new one)"), 12, false, row);
    m_projectField->setAccessibleName(QStringLiteral("Project name"));
    m_projectField->setText(m_project);
    // Chips and text field are two views of m_project, and whichever is used updates the other.
    // setText() does not emit textEdited, so a chosen chip does not come back through the field's
    // handler.
    connect(m_projectRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) {
        m_project = v ? v->toString() : QString();
        m_projectField->setText(m_project);
    });
    connect(m_projectField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_project = text;
        // Empty text means no project and is passed on as no selection, not as a chip with an
        // empty name.
        m_projectRow->setSelection(text.isEmpty() ? std::nullopt : std::optional<QVariant>(text));
    });
    connect(m_projectField, &TechField::submitted, this, &TaskEditorSheet::save);
    column->addWidget(m_projectRow);
    column->addWidget(m_projectField);
    return row;
}

// Gives P1 High, P2 Medium and P3 Low. Anything below 2 reads as High, so the level 0, which
// stands for no priority, must not come here; the row labels it None itself.
QString TaskEditorSheet::priorityText(int level)
{
    const QString word = level < 2 ? QStringLiteral("High") : level == 2 ? QStringLiteral("Medium") : QStringLiteral("Low");
    return QStringLiteral("P%1 %2").arg(level).arg(word);
}

QWidget* TaskEditorSheet::buildPriorityRow()
{
    ChipRow::Config config;
    config.label = QStringLiteral("Priority");
    config.options << ChipRow::Option{0, QStringLiteral("None")};
    for (int level : {1, 2, 3})
        config.options << ChipRow::Option{level, priorityText(level)};
    config.clearable = true;
    config.emptyText = QStringLiteral("none");
    config.wraps = false;
    m_priorityRow = new ChipRow(config, QVariant(m_priority.value_or(0)), this);
    connect(m_priorityRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) {
        // The row uses 0 for no priority, while the draft uses an empty optional. Choosing None
        // gives 0 and clearing the row gives no value; both leave m_priority empty.
        const int level = v ? v->toInt() : 0;
        m_priority = level == 0 ? std::nullopt : std::optional<int>(level);
        // Written back so that a cleared row shows the None chip as selected rather than nothing
        // at all. For a level such as 2 it only confirms the choice.
        m_priorityRow->setSelection(QVariant(m_priority.value_or(0)));
    });
    return m_priorityRow;
}

QWidget* TaskEditorSheet::buildEffortRow()
{
    auto* row = new QWidget(this);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    ChipRow::Config config;
    config.label = QStringLiteral("Effort");
    // A chip's value is its own text, the same form that can be typed. Choosing 1h 30m puts
    // exactly that into the field and into m_effort; nothing is parsed in this row.
    for (const char* e : {"15m", "30m", "45m", "1h", "1h 30m", "2h", "3h"})
        config.options << ChipRow::Option{QString::fromLatin1(e), QString::fromLatin1(e)};
    config.clearable = true;
    config.emptyText = QStringLiteral("none");
    config.wraps = true;
    m_effortRow = new ChipRow(config, m_effort.isEmpty() ? std::nullopt : std::optional<QVariant>(m_effort), row);
    m_effortField = new TechField(QStringLiteral("e.g. 90m or 1h 30m"), 12, true, row);
    m_effortField->setAccessibleName(QStringLiteral("Effort"));
    m_effortField->setText(m_effort);
    connect(m_effortRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) {
        m_effort = v ? v->toString() : QString();
        m_effortField->setText(m_effort);
    });
    // The typed text is kept as it is, even when half written, and reaches changedFields()
    // unparsed through the draft.
    connect(m_effortField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_effort = text;
        m_effortRow->setSelection(text.isEmpty() ? std::nullopt : std::optional<QVariant>(text));
    });
    connect(m_effortField, &TechField::submitted, this, &TaskEditorSheet::save);
    column->addWidget(m_effortRow);
    column->addWidget(m_effortField);
    return row;
}

QWidget* TaskEditorSheet::buildNotesRow()
{
    auto* row = new QWidget(this);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new StencilLabel(QStringLiteral("Notes"), 9.5, QFont::Medium, OV::smoke(), row));
    m_notes = new NotesEditor(row);
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    // Notes are a list of lines in the task and one text in the editor. Unlike the other fields
    // shown here they have no draft member: draft() reads them from this widget and splits them at
    // the same line break.
    m_notes->setPlainText(m_item.notes.join(u'\n'));
    column->addWidget(m_notes);
    return row;
}

// The footer stays outside the scroll area, so the way out is in reach at any scroll position. It
// creates m_save, which refreshSaveEnabled() uses unchecked, so it has to be built before that is
// first called.
QWidget* TaskEditorSheet::buildFooter()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_delete = new TechButton(QStringLiteral("Delete"), TechButton::Tone::secondary, true, false, bar);
    m_delete->setAccessibleName(QStringLiteral("Delete task"));
    connect(m_delete, &QAbstractButton::clicked, this, &TaskEditorSheet::requestDelete);
    m_cancel = new TechButton(QStringLiteral("Cancel"), TechButton::Tone::secondary, true, false, bar);
    connect(m_cancel, &QAbstractButton::clicked, this, &TaskEditorSheet::cancel);
    m_save = new TechButton(QStringLiteral("Save"), TechButton::Tone::primary, true, false, bar);
    connect(m_save, &QAbstractButton::clicked, this, &TaskEditorSheet::save);
    row->addWidget(m_delete);
    // The stretch holds Delete at the left edge, away from Cancel and Save at the right.
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    Surface::apply(bar, SurfaceRole::bar);
    // A date or time picker opened from a row above never hides the way out of the sheet.
    DatePopup::keepInView(bar);
    return bar;
}

QWidget* TaskEditorSheet::buildConfirmation()
{
    // Over the whole sheet: the question, what goes, and the one destructive answer.
    auto* veil = new QWidget(this);
    veil->setObjectName(QStringLiteral("deleteConfirmation"));
    veil->setAttribute(Qt::WA_StyledBackground, false);
    auto* centre = new QVBoxLayout(veil);
    centre->setAlignment(Qt::AlignCenter);
    auto* panel = new QWidget(veil);
    panel->setFixedWidth(360);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    column->addWidget(new StencilLabel(QStringLiteral("Delete this task?"), 13, QFont::DemiBold, OV::bone(), panel));
    // Names the task by the title it had when the sheet opened, not by what has been typed since,
    // because that task is the one to be removed.
    auto* message = new InkLabel(QStringLiteral("\u201C") + m_item.title
                                     + QStringLiteral("\u201D and its attachments will be removed. The change is git-backed."),
                                 OV::chalk(), panel);
    message->setFont(Typeface::system(12));
    message->setWordWrap(true);
    column->addWidget(message);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* keep = new TechButton(QStringLiteral("Cancel"), TechButton::Tone::secondary, true, false, panel);
    // Hiding the veil is enough to take the question back: nothing has been deleted at this point,
    // and the draft beneath it is unchanged.
    connect(keep, &QAbstractButton::clicked, veil, &QWidget::hide);
    auto* remove = new TechButton(QStringLiteral("Delete task"), TechButton::Tone::primary, true, false, panel);
    connect(remove, &QAbstractButton::clicked, this, &TaskEditorSheet::confirmDelete);
    m_confirmDelete = remove;
    buttons->addWidget(keep);
    buttons->addWidget(remove);
    column->addLayout(buttons);
    centre->addWidget(panel);
    Surface::apply(panel, SurfaceRole::panel);
    veil->hide();
    return veil;
}

void TaskEditorSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Neither overlay is in a layout, so both have to follow the sheet's size by hand. The outline
    // is then raised to lie above the rows and the question.
    m_confirm->setGeometry(rect());
    m_dropOutline->setGeometry(rect());
    m_dropOutline->raise();
}

void TaskEditorSheet::keyPressEvent(QKeyEvent* event)
{
    // Return saves from anywhere but the notes, which take it as a line break.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_confirm->isVisible()) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TaskEditorSheet::canSave() const
{
    // A title of nothing but spaces or tabs cannot be saved. The trimming is for this test only;
    // the draft carries the title as typed.
    return !trimBlanks(m_titleText).isEmpty();
}

void TaskEditorSheet::refreshSaveEnabled()
{
    m_save->setEnabled(canSave());
}

TaskEditorSheet::Draft TaskEditorSheet::draft() const
{
    Draft d;
    d.title = m_titleText;
    d.project = m_project;
    d.effort = m_effort;
    d.deadline = dayText(m_deadline);
    d.deferUntil = dayText(m_deferUntil);
    d.priority = m_priority;
    const auto rule = repeatRule();
    // No repeat is written as an empty token, in the same way as a missing date is an empty
    // string.
    d.repeatToken = rule ? rule->token() : QString();
    // Lines without content are dropped, but the others keep their leading blanks, which may be
    // meant as indentation. The text a, a line of two spaces, and an indented b gives two notes,
    // the second still indented.
    for (const QString& line : m_notes->toPlainText().split(u'\n')) {
        if (!trimBlanks(line).isEmpty())
            d.notes << line;
    }
    d.attachments = m_attachments;
    // Filled in only when the reminder differs from the one read on opening, so an untouched one
    // is not stamped anew. A reminder that was taken away becomes an empty string.
    if (m_remindAt != m_item.remindAt())
        d.remind = m_remindAt ? Reminder::stamp(*m_remindAt) : QString();
    return d;
}

namespace {

// Hands the store what the person changed, for the task as the sheet read it when it opened:
// the store writes only those fields, onto the line as it is now, or refuses with a notice (the
// task is gone or was completed, or a changed field was also changed outside).
bool writeDraft(ScheduleStore& store, const TodoItem& asRead, const TaskEditorSheet::Draft& d)
{
    const TaskOperations::TaskEdit edit =
        TaskOperations::changedFields(asRead, d.title, d.project, d.effort, d.deadline, d.deferUntil, d.priority,
                                      d.repeatToken, d.notes, d.attachments, d.remind);
    return store.saveTaskEdit(asRead, edit);
}

} // namespace

void TaskEditorSheet::save()
{
    // The button, the shortcuts, Return and the fields all lead here, so one key press may arrive
    // twice. Once the sheet is done a further call does nothing, and the title is checked again
    // because only the button is disabled without one.
    if (!canSave() || m_done)
        return;
    Haptics::shared().confirm();
    // On a refusal m_done stays false and the imported files stay listed. The person can try
    // again, and a later cancel still removes those files.
    if (!writeDraft(m_store, m_item, draft())) {
        // The edit is never lost: the sheet stays with the draft and says why.
        showRefusal();
        return;
    }
    // The files imported here are the task's now.
    m_sessionAdded.clear();
    finish();
}

void TaskEditorSheet::showRefusal()
{
    // The store's notice gives the actual reason when there is one; the fixed sentence covers a
    // refusal that came without a notice.
    const QString why = m_store.vaultNotice().value_or(
        QStringLiteral("your files changed while that was saving \u2014 nothing was written, retry shortly"));
    m_refusal->setText(VaultNoticeView::sentence(why));
    m_refusal->show();
}

void TaskEditorSheet::cancel()
{
    if (m_done)
        return;
    Haptics::shared().tap();
    // Must come before finish(): that sets m_done, after which the destructor leaves the files
    // alone, and its signal may bring the sheet's end.
    deleteSessionFiles();
    finish();
}

void TaskEditorSheet::requestDelete()
{
    Haptics::shared().tap();
    // The veil covers the sheet as it is now, and raising it puts it above the drop outline, which
    // resizeEvent() had placed on top.
    m_confirm->setGeometry(rect());
    m_confirm->show();
    m_confirm->raise();
    // Takes the focus out of the field that had it, so that further typing does not change the
    // draft behind the question.
    m_confirmDelete->setFocus(Qt::OtherFocusReason);
}

void TaskEditorSheet::confirmDelete()
{
    if (m_done)
        return;
    Haptics::shared().tap();
    // The task goes first and the session's files only after that has worked. In the other order,
    // a refusal would leave an open draft naming attachments that are already deleted.
    if (!m_store.tasks().removeTask(m_item)) {
        // The task could not be told apart any more (or is gone): the sheet stays and says why.
        m_confirm->hide();
        showRefusal();
        return;
    }
    // Files imported while the sheet was open are on no line the store could look at.
    deleteSessionFiles();
    finish();
}

void TaskEditorSheet::finish()
{
    // Set before the signal, because a receiver may destroy the sheet and the destructor reads
    // this flag. For the same reason nothing follows the signal here, and the callers have
    // finish() as their last step.
    m_done = true;
    emit finished();
}

void TaskEditorSheet::deleteSessionFiles()
{
    for (const QString& path : std::as_const(m_sessionAdded))
        AttachmentService::deleteFile(Attachment{path}, m_home);
    // Emptied so that a second call, for example from the destructor, does not try to delete the
    // same files again. With no imports the whole method does nothing.
    m_sessionAdded.clear();
}

QStringList TaskEditorSheet::sessionAdded() const
{
    return m_sessionAdded;
}

} // namespace corvantis
