/*
 * Lists the projects, adds new ones and opens an editor for one at a time. The refresh method
 * reads the store's current projects and builds one row for each; a row's click passes its own
 * copy of the project to openEditor. The addProject method cleans the typed name, turns away
 * duplicates and writes through the store. It does not touch the rows itself: the list changes
 * when the owner calls refresh after the store reports a new context. Refusals go into a fault
 * state that is handed in and shared with other sections.
 */
#include "ui/settings/ProjectsSection.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/TechChip.h"
#include "ui/design/Typeface.h"
#include "ui/settings/ProjectEditorSheet.h"
#include "ui/settings/WriteFault.h"
#include "util/Text.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace corvantis {

namespace {

// One scale for the badge and the chevron, so both ends of a row match.
const DotScale kBadgeScale{1.6, 1, 2.4};


} // namespace

// The button's paintEvent is empty, so the child labels are all that is seen of a row.
ProjectRow::ProjectRow(const ProjectInfo& project, QWidget* parent) : QAbstractButton(parent), m_project(project)
{
    setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, so a screen reader needs the name given here.
    setAccessibleName(project.name);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(8);
    auto* badgeText = new DotMatrixText(badge(project.priority), kBadgeScale,
                                        project.priority == 1 ? DotInk::burnInk() : DotInk::solid(OV::smoke()),
                                        std::nullopt, false, 1, this);
    badgeText->setObjectName(QStringLiteral("badge"));
    line->addWidget(badgeText, 0, Qt::AlignVCenter);
    auto* name = new InkLabel(project.name, OV::chalk(), this);
    name->setFont(Typeface::system(13, QFont::Medium));
    // Ignored drops the label's own width hint: a long name cannot widen the row, and the stretch
    // of 1 gives it whatever the badge, chip and chevron leave.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(name, 1, Qt::AlignVCenter);
    if (project.deadline) {
        line->addWidget(new TechChip(deadlineLabel(*project.deadline), OV::afterburner(), OV::afterburnerStroke(),
                                     false, std::nullopt, std::nullopt, false, this),
                        0, Qt::AlignVCenter);
    }
    line->addWidget(new DotMatrixText(QStringLiteral(">"), kBadgeScale, DotInk::solid(OV::ash()), std::nullopt, false,
                                      1, this),
                    0, Qt::AlignVCenter);
    // Presses on the labels must fall through to the button or it would not be clicked. The loop
    // covers only children that exist by now, so a widget added to the row belongs above it.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString ProjectRow::badge(qint64 priority)
{
    return priority == ProjectInfo::noPriority ? QStringLiteral("P-") : QStringLiteral("P") + QString::number(priority);
}

QString ProjectRow::deadlineLabel(const QDate& day)
{
    // The C locale keeps day and month names English whatever the system language. The year is not
    // shown.
    return QLocale::c().toString(day, QStringLiteral("ddd d MMM"));
}

QSize ProjectRow::sizeHint() const
{
    return layout()->sizeHint();
}

ProjectsSection::ProjectsSection(ScheduleStore& store, WriteFaultState& faults, QWidget* parent)
    : QWidget(parent), m_store(store), m_faults(faults)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_empty = new QWidget(this);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 0, 0, 4);
    empty->setSpacing(4);
    empty->addWidget(new StencilLabel(QStringLiteral("no projects yet"), 9, QFont::Medium, OV::smoke(), m_empty));
    empty->addWidget(new Hint(QStringLiteral("Name one below \u2014 the scheduler sorts by it."), OV::whisper(), m_empty));
    column->addWidget(m_empty);

    m_list = new QVBoxLayout;
    m_list->setSpacing(8);
    column->addLayout(m_list);

    column->addSpacing(4);
    auto* addLine = new QHBoxLayout;
    addLine->setSpacing(8);
    m_field = new TechField(QStringLiteral("New project"), 13, false, this);
    m_add = new TechButton(QStringLiteral("Add"), TechButton::Tone::secondary, false, false, this);
    addLine->addWidget(m_field, 1);
    addLine->addWidget(m_add);
    column->addLayout(addLine);
    // The line comes from the shared fault state, asked for by the project fault that addProject
    // sets.
    column->addWidget(faults.line(WriteFault::project, this));

    connect(m_field, &QLineEdit::textChanged, this, &ProjectsSection::refreshAddButton);
    connect(m_field, &TechField::submitted, this, &ProjectsSection::addProject);
    connect(m_add, &QAbstractButton::clicked, this, &ProjectsSection::addProject);
    // Must come last: refresh uses the empty view, the list, the field and the button built above.
    refresh();
}

QList<ProjectRow*> ProjectsSection::rows() const
{
    QList<ProjectRow*> out;
    for (int i = 0; i < m_list->count(); ++i) {
        // Reads the layout, not the child widgets, so rows that refresh has taken out but Qt has
        // not yet destroyed are not returned.
        if (auto* row = qobject_cast<ProjectRow*>(m_list->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

bool ProjectsSection::showsEmptyState() const
{
    // Asks for the explicit hidden flag, since isVisible would also be false while the window
    // itself is not shown.
    return !m_empty->isHidden();
}

void ProjectsSection::refreshAddButton()
{
    m_add->setEnabled(!Text::trimmed(m_field->text()).isEmpty());
}

void ProjectsSection::refresh()
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // Taking an item out of the layout leaves its widget alive, so both need deleting. The
        // widget goes later, from the event loop, because a row may still be handling its own
        // click.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const QList<ProjectInfo>& projects = m_store.context().projects;
    m_empty->setVisible(projects.isEmpty());
    for (const ProjectInfo& project : projects) {
        auto* row = new ProjectRow(project, this);
        // The project is captured by value: the store's list may be replaced while the row lives.
        connect(row, &QAbstractButton::clicked, this, [this, project] {
            Haptics::shared().tap();
            openEditor(project);
        });
        m_list->addWidget(row);
    }
    refreshAddButton();
}

void ProjectsSection::addProject()
{
    QString name = Text::trimmed(m_field->text());
    // The name becomes one token of one line of memory.md: no bar may end it early and no
    // line break may start another line.
    name.replace(u'|', u'/');
    name.replace(u'\n', u' ');
    name.replace(u'\r', u' ');
    // Trimmed again because a replaced line break may leave a blank at either end: "a|b" followed
    // by a line break becomes "a/b " and then "a/b". A lone line break ends up empty and is
    // dropped below. The submitted signal bypasses the disabled Add button, so the empty check is
    // needed here too.
    name = name.trimmed();
    if (name.isEmpty())
        return;
    for (const ProjectInfo& p : m_store.context().projects) {
        // "Home" and "home" count as the same project; the typed text is cleared and nothing is
        // written.
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) {
            Haptics::shared().tap();
            m_field->clear();
            return;
        }
    }
    Haptics::shared().confirm();
    // The new priority is the project count plus one, so a fourth project gets 4, with no
    // deadline. On failure the field keeps its text for another try.
    if (m_store.setProject(name, m_store.context().projects.size() + 1, std::nullopt)) {
        m_field->clear();
        m_faults.set(std::nullopt);
        return;
    }
    Haptics::shared().confirm();
    m_faults.set(WriteFault::project);
}

ProjectEditorSheet* ProjectsSection::editor() const
{
    return m_editor;
}

ProjectEditorSheet* ProjectsSection::openEditor(const ProjectInfo& project)
{
    if (m_editor)
        m_editor->close();
    // The sheet deletes itself on close and the QPointer then turns null, so editor() never
    // returns a destroyed sheet. open() does not block, so the caller gets a live sheet back.
    m_editor = new ProjectEditorSheet(m_store, project, window());
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
    return m_editor;
}

} // namespace corvantis
