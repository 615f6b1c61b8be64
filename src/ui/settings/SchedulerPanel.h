#pragma once

#include <QWidget>

namespace corvantis {

class CalendarSection;
class CalibrationSection;
class CapacitySection;
class EnergySection;
class ProjectsSection;
class RemindersSection;
class WriteFaultState;
struct SettingsServices;

// The scheduler category: capacity, energy blocks, calendar, projects, calibration and
// reminders, each a captioned section. Every change goes through one store operation; the
// panel follows memory.md whenever the store reads it again.
class SchedulerPanel : public QWidget {
    Q_OBJECT
public:
    SchedulerPanel(const SettingsServices& services, QWidget* parent = nullptr);

    CapacitySection* capacity() const { return m_capacity; }
    EnergySection* energy() const { return m_energy; }
    CalendarSection* calendar() const { return m_calendar; }
    ProjectsSection* projects() const { return m_projects; }
    CalibrationSection* calibration() const { return m_calibration; }
    RemindersSection* reminders() const { return m_reminders; }
    WriteFaultState* faults() const { return m_faults; }

private:
    WriteFaultState* m_faults;
    CapacitySection* m_capacity;
    EnergySection* m_energy;
    CalendarSection* m_calendar;
    ProjectsSection* m_projects;
    CalibrationSection* m_calibration;
    RemindersSection* m_reminders;
};

} // namespace corvantis
