/*
 * Checks, one table row at a time, when a ringing call should also reach the phone, given the
 * Mac's state and the time since the call was created.
 */
#include "agentrecords/CallEscalation.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(CallEscalation, PhoneDue)
{
    const QDateTime created(QDate(2025, 3, 1), QTime(10, 0, 0), QTimeZone::utc());
    struct Case {
        bool urgent, locked, asleep;
        double sinceInput;
        qint64 rung;
        bool due;
    };
    // Urgent, locked, asleep or 60 seconds without input is due at once. Otherwise the call waits:
    // not yet at 119 seconds, due at 120.
    const Case cases[] = {
        {true, false, false, 0, 0, true},     {false, true, false, 0, 0, true},
        {false, false, true, 0, 0, true},     {false, false, false, 60, 0, true},
        {false, false, false, 59.9, 119, false}, {false, false, false, 59, 120, true},
        {false, false, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        CallRecord r;
        r.urgent = c.urgent;
        r.created = created;
        r.claimed = created.addSecs(100); // the two minutes count from creation, not the claim
        EXPECT_EQ(CallEscalation::phoneDue(r, MacPresence{c.sinceInput, c.locked, c.asleep}, created.addSecs(c.rung)),
                  c.due)
            << c.urgent << c.locked << c.asleep << " " << c.sinceInput << " " << c.rung;
    }
}
