#include "ui/today/AddTaskView.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/Fields.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/Surface.h"
#include "ui/design/FoldBox.h"
#include "ui/design/FadePresence.h"
#include "ui/kit/WaitClock.h"
#include "util/Clock.h"
#include "util/Text.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLocale>
#include <QScrollArea>

namespace corvantis {

namespace {

QString blanksTrimmed(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

QString dayString(const QDate& day)
{
    return QLocale::c().toString(day, QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> textOf(const std::optional<QVariant>& v)
{
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

// The composer's rows, as tall as they need up to the room the embedding screen leaves them;
// beyond it they scroll.
class RoomScroll : public QScrollArea {
public:
    explicit RoomScroll(QWidget* rows)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        setWidget(rows);
        rows->setAutoFillBackground(false);
        rows->installEventFilter(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setRoom(int points)
    {
        if (points == m_room)
            return;
        m_room = points;
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        const QWidget* rows = widget();
        int h = rows->sizeHint().height();
        if (rows->hasHeightForWidth() && viewport()->width() > 0)
            h = rows->heightForWidth(viewport()->width());
        if (m_room > 0)
            h = std::min(h, m_room);
        return QSize(rows->sizeHint().width(), h);
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    int m_room = 0;
};

} // namespace

std::optional<QString> AddTaskView::lineFor(const QString& title, const std::optional<QString>& project,
                                            const std::optional<QString>& effort,
                                            const std::optional<QString>& deadline, std::optional<int> priority)
{
    QString clean = title;
    clean.replace(u'|', u'/').replace(u'\n', u' ').replace(u'\r', u' ');
    clean = clean.trimmed();
    if (clean.isEmpty())
        return std::nullopt;
    if (project)
        clean += QStringLiteral(" | project: ") + *project;
    if (effort)
        clean += QStringLiteral(" | effort: ") + *effort;
    if (deadline)
        clean += QStringLiteral(" | deadline: ") + *deadline;
    if (priority)
        clean += QStringLiteral(" | priority: ") + QString::number(*priority);
    return clean;
}

AddTaskView::AddTaskView(ScheduleStore& store, bool autofocus, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* entry = new QHBoxLayout();
    entry->setSpacing(8);
    m_title = new TechField(QStringLiteral("What needs doing?"), 14, false, this);
    m_title->setAccessibleName(QStringLiteral("New task"));
    connect(m_title, &QLineEdit::textChanged, this, &AddTaskView::refresh);
    connect(m_title, &TechField::submitted, this, &AddTaskView::submit);
    m_add = new TechButton(QStringLiteral("Add"), TechButton::Tone::secondary, false, false, this);
    m_add->setAccessibleName(QStringLiteral("Add task"));
    connect(m_add, &QAbstractButton::clicked, this, &AddTaskView::submit);
    entry->addWidget(m_title, 1, Qt::AlignBottom);
    entry->addWidget(m_add, 0, Qt::AlignBottom);
    column->addLayout(entry);

    m_details = new QWidget();
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    m_projectHolder = new QWidget(m_details);
    auto* projectLine = new QVBoxLayout(m_projectHolder);
    projectLine->setContentsMargins(0, 0, 0, 0);
    details->addWidget(m_projectHolder);

    auto* newProject = new QHBoxLayout();
    newProject->setSpacing(8);
    m_newProject = new TechButton(QStringLiteral("New project"), TechButton::Tone::secondary, true, true, m_details);
    m_newProject->setAccessibleName(QStringLiteral("New project"));
    connect(m_newProject, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tick();
        m_newProjectOpen = true;
        refresh();
        // The name is typed next; left in the title, it would run on into the task's words and
        // Return would add the task instead of naming the project.
        m_newProjectField->setFocus(Qt::OtherFocusReason);
    });
    m_newProjectBox = new QWidget(m_details);
    auto* box = new QHBoxLayout(m_newProjectBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    m_newProjectField = new TechField(QStringLiteral("New project"), 11, false, m_newProjectBox);
    m_newProjectField->setFixedWidth(160);
    m_newProjectField->setAccessibleName(QStringLiteral("New project name"));
    connect(m_newProjectField, &TechField::submitted, this, &AddTaskView::commitNewProject);
    auto* save = new TechButton(QStringLiteral("Save"), TechButton::Tone::secondary, true, true, m_newProjectBox);
    save->setAccessibleName(QStringLiteral("Save new project"));
    connect(save, &QAbstractButton::clicked, this, &AddTaskView::commitNewProject);
    box->addWidget(m_newProjectField);
    box->addWidget(save);
    newProject->addWidget(m_newProject);
    newProject->addWidget(m_newProjectBox);
    newProject->addStretch(1);
    details->addLayout(newProject);

    ChipRow::Config priority;
    priority.label = QStringLiteral("priority");
    priority.options = {{1, QStringLiteral("P1")}, {2, QStringLiteral("P2")}, {3, QStringLiteral("P3")}};
    priority.clearable = true;
    priority.emptyText = QStringLiteral("none");
    priority.wraps = false;
    m_priorityRow = new ChipRow(priority, std::nullopt, m_details);
    connect(m_priorityRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) {
        m_priority = v ? std::optional<int>(v->toInt()) : std::nullopt;
        refresh();
    });
    details->addWidget(m_priorityRow);

    ChipRow::Config effort;
    effort.label = QStringLiteral("effort");
    for (const char* e : {"15m", "30m", "1h", "2h"})
        effort.options << ChipRow::Option{QString::fromLatin1(e), QString::fromLatin1(e)};
    effort.clearable = true;
    effort.emptyText = QStringLiteral("none");
    effort.wraps = false;
    m_effortRow = new ChipRow(effort, std::nullopt, m_details);
    connect(m_effortRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) {
        m_effort = textOf(v);
        refresh();
    });
    details->addWidget(m_effortRow);

    m_dueHolder = new QWidget(m_details);
    auto* dueLine = new QVBoxLayout(m_dueHolder);
    dueLine->setContentsMargins(0, 0, 0, 0);
    details->addWidget(m_dueHolder);
    // The rows unfold and fold on the glide spring; they come in rising from 8 points below as
    // they fade in, and go shrinking toward their leading edge as they fade out.
    m_detailBox = new FoldBox(new RoomScroll(m_details), Motion::glide(), false, {}, this);
    m_details->hide();
    FadePresence::attach(m_details, Motion::glide(), PresenceLook{8, 0, 0.97});
    column->addWidget(m_detailBox);

    connect(&store, &ScheduleStore::contextChanged, this, &AddTaskView::rebuildProjects);
    rebuildProjects();
    refresh();
    // The caret and the field's ring start with the focus: on the screens' wait clock, so a test
    // that pins it decides when they start instead of a real timer racing its frozen motion clock.
    if (autofocus)
        WaitClock::after(0.25, this, [this] { m_title->setFocus(Qt::OtherFocusReason); });
}

void AddTaskView::rebuildProjects()
{
    if (m_projectRow) {
        m_projectRow->hide();
        m_projectRow->deleteLater();
    }
    ChipRow::Config config;
    config.label = QStringLiteral("project");
    for (const ProjectInfo& p : m_store.context().projects)
        config.options << ChipRow::Option{p.name, p.name};
    config.clearable = true;
    config.emptyText = QStringLiteral("add projects in settings");
    config.wraps = false;
    config.verbatim = true;
    const ProjectPalette palette = ProjectPalette::of(this);
    config.dot = [palette](const QVariant& v) -> std::optional<Color> {
        return OV::projectInks()[std::size_t(std::clamp(palette.index(v.toString()), 0, 6))];
    };
    m_projectRow = new ChipRow(config, m_project ? std::optional<QVariant>(*m_project) : std::nullopt, m_projectHolder);
    connect(m_projectRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) {
        m_project = textOf(v);
        refresh();
    });
    m_projectHolder->layout()->addWidget(m_projectRow);
}

void AddTaskView::setDetailRoom(int points)
{
    static_cast<RoomScroll*>(m_detailBox->content())->setRoom(points);
}

bool AddTaskView::isSubmittable() const
{
    return !blanksTrimmed(m_title->text()).isEmpty();
}

bool AddTaskView::isComposing() const
{
    return !m_title->text().isEmpty() || m_project || m_effort || m_deadline || m_priority || m_newProjectOpen;
}

void AddTaskView::refresh()
{
    m_add->setEnabled(isSubmittable());
    const bool composing = isComposing();
    if (composing) {
        m_detailBox->setOpen(true);
        FadePresence::of(m_details)->setShown(true);
    } else {
        FadePresence::of(m_details)->setShown(false);
        m_detailBox->setOpen(false);
    }
    m_newProject->setVisible(!m_newProjectOpen);
    m_newProjectBox->setVisible(m_newProjectOpen);
    m_projectRow->setSelection(m_project ? std::optional<QVariant>(*m_project) : std::nullopt);
    m_priorityRow->setSelection(m_priority ? std::optional<QVariant>(*m_priority) : std::nullopt);
    m_effortRow->setSelection(m_effort ? std::optional<QVariant>(*m_effort) : std::nullopt);
    // The due chips name today and tomorrow as dates, so a choice made before midnight still
    // names its own day after it.
    const QDate today = Clock::current().now().toLocalTime().date();
    const QString day = dayString(today);
    if (day != m_dueDay || !m_dueRow) {
        m_dueDay = day;
        if (m_dueRow) {
            m_dueRow->hide();
            m_dueRow->deleteLater();
        }
        ChipRow::Config due;
        due.label = QStringLiteral("due");
        due.options = {{day, QStringLiteral("today")}, {dayString(today.addDays(1)), QStringLiteral("tomorrow")}};
        due.clearable = true;
        due.emptyText = QStringLiteral("none");
        due.wraps = false;
        m_dueRow = new ChipRow(due, std::nullopt, m_dueHolder);
        connect(m_dueRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) {
            m_deadline = textOf(v);
            refresh();
        });
        m_dueHolder->layout()->addWidget(m_dueRow);
    }
    m_dueRow->setSelection(m_deadline ? std::optional<QVariant>(*m_deadline) : std::nullopt);
}

void AddTaskView::submit()
{
    const auto line = lineFor(m_title->text(), m_project, m_effort, m_deadline, m_priority);
    if (!line)
        return;
    Haptics::shared().confirm();
    if (m_project)
        m_store.saveProjectIfNew(*m_project);
    // A refused add keeps the title and every choice, so the person can simply try again; the
    // store's notice says why.
    if (!m_store.addTask(*line, {}))
        return;
    m_title->clear();
    m_project.reset();
    m_effort.reset();
    m_deadline.reset();
    m_priority.reset();
    refresh();
}

void AddTaskView::commitNewProject()
{
    // A "|" would split the project into a token in memory.md and in the task line, and a pasted
    // line break would end the line; both are cleaned as a task's own values are.
    const QString safe = blanksTrimmed(Text::tokenValue(m_newProjectField->text()));
    if (!safe.isEmpty()) {
        m_store.saveProjectIfNew(safe);
        m_project = safe;
        m_newProjectField->clear();
    }
    const bool typing = m_newProjectField->hasFocus();
    m_newProjectOpen = false;
    refresh();
    // Back to the title, where the task is still being written.
    if (typing)
        m_title->setFocus(Qt::OtherFocusReason);
}

} // namespace corvantis
