/*
 * Builds a window-modal sheet for one project's priority and deadline, and writes to the store
 * only on Save or a confirmed Remove. The controls change m_priority and m_deadline, and save
 * sends them under the project's name. A write that succeeds accepts the dialog. A refused one
 * goes through fail, which shows the fault row and leaves the sheet open for another try. Closing
 * the sheet rejects it and drops the edits.
 */
#include "ui/settings/ProjectEditorSheet.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/DateChips.h"
#include "ui/controls/DatePopup.h"
#include "ui/controls/Fields.h"
#include "ui/controls/StepDial.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Transition.h"
#include "ui/design/Typeface.h"
#include "ui/settings/SettingsLayout.h"
#include "util/Clock.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

namespace corvantis {

// Fits a stored priority to the dial's range of 1 to 9: 12 becomes 9, and 4 stays 4. The "no
// priority" marker is tested before the lower bound, so it lands on 9, the last place, whatever
// its own value is. The result is a starting point for the dial and is not written back unless the
// dial is used.
int ProjectEditorSheet::initialPriority(qint64 stored)
{
    if (stored == ProjectInfo::noPriority || stored > 9)
        return 9;
    if (stored < 2)
        return 1;
    return int(stored);
}

ProjectEditorSheet::ProjectEditorSheet(ScheduleStore& store, const ProjectInfo& project, QWidget* parent)
    : QDialog(parent), m_store(store), m_project(project), m_priority(initialPriority(project.priority)),
      m_deadline(project.deadline)
{
    setWindowTitle(QStringLiteral("Project"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(440, 400);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 12, 0, 20);
    stack->setSpacing(0);

    auto* fieldsColumn = new QWidget;
    auto* fields = new QVBoxLayout(fieldsColumn);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(20);
    auto* name = new InkLabel(project.name, OV::chalk(), fieldsColumn);
    name->setFont(Typeface::system(13, QFont::Bold));
    fields->addWidget(name);
    m_dial = new StepDial(QStringLiteral("priority"), m_priority, 1, 9, 1,
                          [](int v) { return QStringLiteral("P") + QString::number(v); }, fieldsColumn);
    fields->addWidget(m_dial);
    auto* deadlineBox = new QVBoxLayout;
    deadlineBox->setSpacing(8);
    deadlineBox->addWidget(new StencilLabel(QStringLiteral("deadline"), 9.5, QFont::Medium, OV::smoke(), fieldsColumn));
    auto* deadlineRow = new QHBoxLayout;
    deadlineRow->setSpacing(8);
    m_none = new Hint(QStringLiteral("None"), OV::whisper(), fieldsColumn);
    // Made without a date; refreshDeadline fills it in when there is a deadline and hides it when
    // there is none.
    m_picker = new DateChip(std::nullopt, true, QStringLiteral("Deadline"), fieldsColumn);
    m_setClear = new TechButton(QStringLiteral("Set"), TechButton::Tone::secondary, true, false, fieldsColumn);
    deadlineRow->addWidget(m_none);
    deadlineRow->addWidget(m_picker);
    deadlineRow->addWidget(m_setClear);
    deadlineRow->addStretch(1);
    deadlineBox->addLayout(deadlineRow);
    fields->addLayout(deadlineBox);
    stack->addWidget(SettingsLayout::card(fieldsColumn, content));
    // The stretch takes up the spare height, which holds the fault row and the bar at the bottom
    // of the fixed-size sheet.
    stack->addStretch(1);
    stack->addSpacing(16);

    m_fault = new WriteFaultRow(content);
    // Has its place in the layout from the start but stays hidden until fail reveals it.
    m_fault->setVisible(false);
    stack->addWidget(m_fault);
    stack->addSpacing(8);

    auto* bar = new QWidget(content);
    Surface::apply(bar, SurfaceRole::bar);
    DatePopup::keepInView(bar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    barRow->setSpacing(8);
    m_remove = new TechButton(QStringLiteral("Remove"), TechButton::Tone::secondary, true, false, bar);
    m_save = new TechButton(QStringLiteral("Save"), TechButton::Tone::primary, true, false, bar);
    barRow->addWidget(m_remove);
    barRow->addStretch(1);
    barRow->addWidget(m_save);
    stack->addWidget(bar);

    // This sheet's bar sits at its foot.
    auto* scaffold = new SheetScaffold(QStringLiteral("Project"), content, this, SheetScaffold::Fit::fill);
    m_close = scaffold->closeButton();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scaffold);

    connect(scaffold, &SheetScaffold::closeRequested, this, [this] {
        Haptics::shared().tap();
        reject();
    });
    // Any commit counts as a touch, even one that lands on the value the dial opened with. From
    // then on save sends the dial's number.
    connect(m_dial, &StepDial::committed, this, [this](int value) {
        m_priority = value;
        m_priorityTouched = true;
    });
    connect(m_setClear, &QAbstractButton::clicked, this, &ProjectEditorSheet::toggleDeadline);
    // A date is taken only while a deadline is set, so one that arrives after Clear cannot bring
    // the deadline back.
    connect(m_picker, &DateChip::dateWritten, this, [this](const QDateTime& day) {
        if (m_deadline)
            m_deadline = day.date();
    });
    connect(m_remove, &QAbstractButton::clicked, this, &ProjectEditorSheet::pressRemove);
    connect(m_save, &QAbstractButton::clicked, this, &ProjectEditorSheet::save);
    // Return saves, as the sheet's default action.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, &ProjectEditorSheet::save);
    }
    refreshDeadline();
}

// Makes the row match m_deadline: either "None" with a Set button, or the date with a Clear
// button. It must run after each change between set and unset. The picker takes a date with a
// time, so the day is passed as midnight.
void ProjectEditorSheet::refreshDeadline()
{
    m_none->setVisible(!m_deadline);
    m_picker->setVisible(m_deadline.has_value());
    if (m_deadline)
        m_picker->setDate(QDateTime(*m_deadline, QTime(0, 0)));
    m_setClear->setTitle(m_deadline ? QStringLiteral("Clear") : QStringLiteral("Set"));
}

void ProjectEditorSheet::toggleDeadline()
{
    Haptics::shared().tick();
    // "None" and the date give way to each other on the snap spring.
    Transition::crossFade(m_setClear->parentWidget(), Motion::snap());
    // Set starts from today by the app's clock, which the picker can then change. Clearing forgets
    // the chosen date, so pressing Set again gives today and not the earlier choice. Nothing
    // reaches the store until save.
    if (m_deadline)
        m_deadline.reset();
    else
        m_deadline = Clock::current().now().date();
    refreshDeadline();
}

// Shared by save and pressRemove. It does not close the dialog or undo the edits, so the person
// can press the same button again.
void ProjectEditorSheet::fail()
{
    Haptics::shared().confirm();
    m_writeFailed = true;
    // The refusal comes in as every fault line of the scheduler panel does.
    Transition::setShown(m_fault, true, Motion::crisp(), QPointF(Transition::rise, 0));
}

void ProjectEditorSheet::save()
{
    Haptics::shared().confirm();
    // A priority the person never touched stays as memory.md has it: a project at P12, or with
    // a priority only a person reads ("high"), is not flattened to the dial's 9.
    const qint64 priority = m_priorityTouched ? qint64(m_priority) : ProjectInfo::noPriority;
    // The deadline goes along whether touched or not, and an unset one is how Clear reaches the
    // store. For a project at P12 the dial shows 9: left alone, the "no priority" marker is sent;
    // moved to 8, the number 8 is sent.
    if (m_store.setProject(m_project.name, priority, m_deadline)) {
        accept();
        return;
    }
    fail();
}

// Handles both presses. The first only swaps the button and sets the flag; the second removes the
// project. Nothing here resets the flag, so after a refused removal the next press tries again
// without asking once more.
void ProjectEditorSheet::pressRemove()
{
    if (!m_confirmingRemove) {
        Haptics::shared().tap();
        m_confirmingRemove = true;
        Transition::crossFade(m_remove, Motion::crisp());
        // The confirming press is the accent button in the same place.
        auto* confirm = new TechButton(QStringLiteral("Confirm remove"), TechButton::Tone::accent, true, false,
                                       m_remove->parentWidget());
        // replaceWidget returns the layout item that held the old button, and the caller owns it,
        // hence the delete. If the button was not found it returns null, which delete accepts.
        if (QLayout* bar = m_remove->parentWidget()->layout())
            delete bar->replaceWidget(m_remove, confirm);
        // The old button is still delivering the click that led here, so it must outlive this
        // call; deleteLater waits for the event loop.
        m_remove->deleteLater();
        m_remove = confirm;
        // The new button starts with no connections, so without this the confirming press would do
        // nothing.
        connect(m_remove, &QAbstractButton::clicked, this, &ProjectEditorSheet::pressRemove);
        return;
    }
    if (m_store.removeProject(m_project.name)) {
        Haptics::shared().tap();
        accept();
        return;
    }
    fail();
}

} // namespace corvantis
