/*
 * Builds the scheduler page from six sections and wires them to the store's signals. Sections that
 * write to memory.md share one fault state, so a refusal set by one can be cleared by another.
 * Values flow back by signal: a changed context updates four sections, while reminders follow two
 * signals of their own.
 */
#include "ui/settings/SchedulerPanel.h"

#include "store/ScheduleStore.h"
#include "ui/settings/CalendarSection.h"
#include "ui/settings/CapacityEnergySections.h"
#include "ui/settings/LearnedSections.h"
#include "ui/settings/ProjectsSection.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SettingsServices.h"
#include "ui/settings/WriteFault.h"

#include <QVBoxLayout>

namespace corvantis {

// The fault state is made in the initializer list because the sections below take a reference to
// it. The store pointer is dereferenced at once and must not be null.
SchedulerPanel::SchedulerPanel(const SettingsServices& services, QWidget* parent)
    : QWidget(parent), m_faults(new WriteFaultState(this))
{
    ScheduleStore& store = *services.store;
    QVBoxLayout* column = SettingsLayout::panelColumn(this);
    // The sections are made without a parent; SettingsLayout::section puts each into a card, which
    // then owns it.
    m_capacity = new CapacitySection(store, *m_faults);
    m_energy = new EnergySection(store, *m_faults);
    m_calendar = new CalendarSection(services.calendar, services.settings, services.chooseFolder);
    m_projects = new ProjectsSection(store, *m_faults);
    m_calibration = new CalibrationSection(store);
    m_reminders = new RemindersSection(store);
    SettingsLayout::section(column, QStringLiteral("capacity"), m_capacity);
    SettingsLayout::section(column, QStringLiteral("energy blocks"), m_energy);
    SettingsLayout::section(column, QStringLiteral("calendar"), m_calendar);
    SettingsLayout::section(column, QStringLiteral("projects"), m_projects);
    SettingsLayout::section(column, QStringLiteral("calibration"), m_calibration);
    SettingsLayout::section(column, QStringLiteral("reminders"), m_reminders);

    // Values written to memory.md from anywhere show at once.
    connect(&store, &ScheduleStore::contextChanged, this, [this] {
        m_capacity->syncFromStore();
        m_energy->syncFromStore();
        m_projects->refresh();
        m_calibration->refresh();
    });
    // Reminders depend on work hours and the digest, so they are not part of the context handler
    // above.
    connect(&store, &ScheduleStore::workHoursChanged, m_reminders, &RemindersSection::refresh);
    connect(&store, &ScheduleStore::reminderDigestChanged, m_reminders, &RemindersSection::refresh);
}

} // namespace corvantis
