#pragma once

#include "store/StoreNeighbours.h"

#include <QWidget>
#include <optional>

class QAbstractButton;

namespace corvantis {

class ScheduleStore;
class StencilLabel;

// Tells the person once, on the day it happens, that an agent wrote into the task list, with what
// arrived; shown only once the first-run walkthrough is done, and never again after "Got it"
// until the walkthrough is replayed.
class AgentWitnessCard : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* seenKey = "onboarding.witnessSeen";
    static constexpr const char* completedOnKey = "onboarding.completedOn";

    explicit AgentWitnessCard(ScheduleStore& store, QWidget* parent = nullptr);

    // The summary the card shows now, if any.
    std::optional<AgentWitnessSummary> summary() const;
    QString countLine() const;
    QAbstractButton* gotItButton() const { return m_gotIt; }

    static QString line(const AgentWitnessSummary& summary);

private:
    void refresh();

    ScheduleStore& m_store;
    StencilLabel* m_line;
    QAbstractButton* m_gotIt;
};

} // namespace corvantis
