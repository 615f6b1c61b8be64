/*
 * Joins two summaries learned from the done log and the memory file, calibration first and working
 * hours second. Both files are read on each call, so an edit shows in the next readout.
 */
#include "mcp/PlanningReadouts.h"

#include "mcp/ServerValues.h"
#include "mcp/VaultAccess.h"
#include "records/Calibration.h"
#include "records/CalibrationSummary.h"
#include "util/Clock.h"
#include "records/WorkHours.h"

namespace corvantis::mcp {

QString planningReadouts()
{
    const QStringList done = readLinesLenient(values().donePath);
    const QStringList memory = readLinesLenient(values().memoryPath);
    QString out = Calibration::summary(Calibration::learn(done), Calibration::pins(memory)).join(u'\n') + u'\n';
    out += WorkHours::summary(WorkHours::learn(done, memory, Clock::current().now())) + u'\n';
    return out;
}

} // namespace corvantis::mcp
