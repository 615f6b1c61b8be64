#pragma once

#include "agentrecords/CallRecord.h"

#include <QDateTime>

namespace corvantis {

// One sample of whether the person is at the Mac.
struct MacPresence {
    double secondsSinceInput = 0;
    bool locked = false;
    bool displayAsleep = false;

    friend bool operator==(const MacPresence&, const MacPresence&) = default;
};

// When a ringing call must also go to the person's phone.
namespace CallEscalation {

inline constexpr double inUseWindow = 60;      // seconds
inline constexpr qint64 waitBeforePhone = 120; // seconds

bool isAway(const MacPresence& presence);
// Urgent calls and an absent person go at once; otherwise two minutes after creation.
bool phoneDue(const CallRecord& record, const MacPresence& presence, const QDateTime& now);

} // namespace CallEscalation
} // namespace corvantis
