#pragma once

#include "vault/MemoryContext.h"

#include <QList>
#include <QString>

// The rows of the settings' pace section: what the planner learned about the user's pace, per
// project and for agents, and whether it packs the day with it.
namespace corvantis::CalibrationPanel {

struct Row {
    QString name;
    QString reading; // "1.3×", or progress such as "2/5"
    bool packs = false;
    QString hint;

    friend bool operator==(const Row&, const Row&) = default;
};

QList<Row> rows(const MemoryContext& context);

} // namespace corvantis::CalibrationPanel
