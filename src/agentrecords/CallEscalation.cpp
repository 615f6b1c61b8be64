/*
 * Decides from a record, a presence sample and the time whether the phone is due; sixty idle
 * seconds already mean away.
 */
#include "agentrecords/CallEscalation.h"

namespace corvantis::CallEscalation {

bool isAway(const MacPresence& p)
{
    return p.locked || p.secondsSinceInput >= inUseWindow || p.displayAsleep;
}

bool phoneDue(const CallRecord& record, const MacPresence& presence, const QDateTime& now)
{
    return record.urgent || isAway(presence) || now >= record.created.addSecs(waitBeforePhone);
}

} // namespace corvantis::CallEscalation
