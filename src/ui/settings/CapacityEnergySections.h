#pragma once

#include "ui/settings/EnergyRule.h"

#include <QHash>
#include <QWidget>

class QVBoxLayout;

namespace corvantis {

class DayBandStrip;
class ScheduleStore;
class StepDial;
class WriteFaultState;

// "capacity": the daily capacity dial, 30 minutes to 12 hours; every step writes memory.md.
class CapacitySection : public QWidget {
    Q_OBJECT
public:
    CapacitySection(ScheduleStore& store, WriteFaultState& faults, QWidget* parent = nullptr);
    StepDial* dial() const { return m_dial; }
    // Shows what memory.md holds.
    void syncFromStore();

private:
    void commit(int minutes);

    ScheduleStore& m_store;
    WriteFaultState& m_faults;
    StepDial* m_dial;
};

// "energy blocks": the strip of the three blocks and the four boundary dials. A move writes the
// moved boundary (and those the ordering pushed) over what memory.md holds at that moment.
class EnergySection : public QWidget {
    Q_OBJECT
public:
    EnergySection(ScheduleStore& store, WriteFaultState& faults, QWidget* parent = nullptr);
    StepDial* dial(EnergyDial which) const { return m_dials.value(which); }
    const QSet<EnergyDial>& nudged() const { return m_nudged; }
    EnergyBlocks shown() const { return m_shown; }
    void syncFromStore();
    // How long a pushed dial stays highlighted.
    static constexpr int nudgeMs = 900;

private:
    void commit(EnergyDial moved, int value);
    void show(const EnergyBlocks& blocks);
    // Shows the hours a commit left, moving to them.
    void showMoving(const EnergyBlocks& blocks);
    void flashNudge(const QSet<EnergyDial>& dials);
    void rebuildStrip();

    ScheduleStore& m_store;
    WriteFaultState& m_faults;
    QVBoxLayout* m_stripBox = nullptr;
    DayBandStrip* m_strip = nullptr;
    QHash<EnergyDial, StepDial*> m_dials;
    QHash<EnergyDial, QWidget*> m_frames;
    QSet<EnergyDial> m_nudged;
    EnergyBlocks m_shown;
    bool m_committing = false;
};

} // namespace corvantis
