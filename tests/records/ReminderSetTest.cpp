#include "util/LocalTime.h"
#include "records/ReminderSet.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <limits>

using namespace corvantis;

namespace {

QDateTime at(int d, int h, int m = 0)
{
    return LocalTime::resolve(QDate(2025, 3, d), QTime(h, m));
}

// With the 48-hour horizon, the default window runs from 4 March 08:00 to 6 March 08:00.
const QDateTime kNow = at(4, 8);
// The first field is the digest hour: digests ring at 10:00 here, and an empty one means no
// digest.
const WorkHours::Reading kHours{{10}, 30, WorkHours::Source::learned};
// The default in plan(), so that tests about single lines see no digest entries; digest tests pass
// {} to turn them on.
const QStringList kDigestOff = {"reminder_digest: off"};

QList<PlannedReminder> plan(const QStringList& todos, const QStringList& memory = kDigestOff,
                            const QDateTime& now = kNow, const WorkHours::Reading& hours = kHours)
{
    return ReminderSet::upcoming(todos, memory, hours, now, ReminderSet::horizon);
}

QStringList titles(const QList<PlannedReminder>& list)
{
    QStringList out;
    for (const auto& r : list)
        out.append(r.title);
    return out;
}

} // namespace

TEST(ReminderSet, Ids)
{
    // A literal, not a comparison of two calls, so that a change to the derivation itself shows
    // up. Case and outer blanks of the title don't count, but the minute does.
    EXPECT_EQ(ReminderSet::id(u"abc", u"2025-03-01 09:30"), QStringLiteral("eb8cdded78a72e5c"));
    EXPECT_EQ(ReminderSet::id(u"  ABC\t", u"2025-03-01 09:30"), QStringLiteral("eb8cdded78a72e5c"));
    EXPECT_NE(ReminderSet::id(u"abc", u"2025-03-01 09:31"), QStringLiteral("eb8cdded78a72e5c"));
    EXPECT_EQ(ReminderSet::id(u"", u"").size(), 16);
}

TEST(ReminderSet, TaskRemindersInTheWindow)
{
    // The window leaves out its start and includes its end: Now is out, Edge exactly 48 hours
    // later is in, Beyond is a minute too late. The second "call ann" at 09:00 gets the same id as
    // the first and is dropped. A ticked line needs a repeat, a defer day and a reminder not
    // before that day: 5 March 09:00 passes, 4 March 11:00 doesn't. An open line rings despite a
    // later defer day.
    const auto list = plan({
        "- [ ] Now | remind: 2025-03-04 08:00",
        "- [ ] Edge | remind: 2025-03-06 08:00",
        "- [ ] Beyond | remind: 2025-03-06 08:01",
        "- [ ] Call Ann | remind: 2025-03-04 09:00 | effort: 1h",
        "- [ ]  call ann  | remind: 2025-03-04 09:00",
        "- [ ] Call Ann | remind: 2025-03-04 09:30",
        "- [?] Proposed | remind: 2025-03-04 10:00",
        "- [x] Done | remind: 2025-03-04 10:00",
        "- [x] Done repeating, not armed | repeat: daily | remind: 2025-03-04 10:00",
        "- [x] Armed early | repeat: daily | defer: 2025-03-05 | remind: 2025-03-04 11:00",
        "- [x] Armed | repeat: daily | defer: 2025-03-05 | remind: 2025-03-05 09:00",
        "- [ ] Deferred open | defer: 2025-03-20 | remind: 2025-03-04 12:00",
        "    - [ ] Indented | remind: 2025-03-04 13:00",
        "- [ ] Unreadable | remind: soon",
        "  note | remind: 2025-03-04 14:00",
    });
    EXPECT_EQ(titles(list), (QStringList{"Call Ann", "Call Ann", "Deferred open", "Indented", "Armed", "Edge"}));
    EXPECT_EQ(list.first().fireAt, at(4, 9));
    EXPECT_EQ(list.first().id, ReminderSet::id(u"call ann", u"2025-03-04 09:00"));
    EXPECT_EQ(list.first().kind, PlannedReminder::Kind::task);
    EXPECT_TRUE(list.first().body.isEmpty());
    EXPECT_TRUE(plan({}).isEmpty());
}

TEST(ReminderSet, DailyDigests)
{
    const QStringList todos = {
        "- [ ] A | deadline: 2025-03-04",
        "- [ ] B | deadline: 2025-03-03",
        "- [ ] C | deadline: 2025-03-05",
        "- [ ] D | deadline: 2025-03-04 | remind: 2025-03-04 15:00",
        "- [ ] E",
        "- [ ] F | deadline: someday",
        "- [x] G | deadline: 2025-03-01",
    };
    const auto list = plan(todos, {});
    ASSERT_EQ(list.size(), 3); // the third day's 10:00 lies past the 48 hours from 08:00
    EXPECT_EQ(list[0].kind, PlannedReminder::Kind::digest);
    EXPECT_EQ(list[0].fireAt, at(4, 10));
    // B is overdue and still counts. D is due too but left out, because its own reminder rings
    // that same day.
    EXPECT_EQ(list[0].title, QStringLiteral("2 due today"));
    EXPECT_EQ(list[0].body, QStringLiteral("A, B"));
    // Built from the day and not from the titles, so the id stays when the tasks in the digest
    // change.
    EXPECT_EQ(list[0].id, ReminderSet::id(u"digest", u"2025-03-04"));
    EXPECT_EQ(list[1].title, QStringLiteral("D")); // its own reminder at 15:00
    EXPECT_EQ(list[2].fireAt, at(5, 10));
    // On 5 March C falls due and D has no reminder of its own that day, so four count; two are
    // named and the rest become +2.
    EXPECT_EQ(list[2].title, QStringLiteral("4 due today"));
    EXPECT_EQ(list[2].body, QStringLiteral("A, B +2"));

    // Later in the day, today's digest has passed; the third day's now falls inside.
    const auto late = plan(todos, {}, at(4, 11));
    ASSERT_EQ(late.size(), 3);
    EXPECT_EQ(late[0].title, QStringLiteral("D"));
    EXPECT_EQ(late[1].fireAt, at(5, 10));
    EXPECT_EQ(late[2].fireAt, at(6, 10));
    EXPECT_EQ(late[2].title, QStringLiteral("4 due today"));

    // The switch: only "off" (any case, blanks around) stops digests; the first line counts.
    EXPECT_EQ(plan(todos, {"  Reminder_Digest:  Off "}).size(), 1);
    // Three entries are D's own reminder and two digests; one entry means that only D's is left.
    EXPECT_EQ(plan(todos, {"reminder_digest: no"}).size(), 3);
    EXPECT_EQ(plan(todos, {"reminder_digest: on", "reminder_digest: off"}).size(), 3);
    // No hour known: no digest.
    EXPECT_EQ(plan(todos, {}, kNow, WorkHours::Reading{{}, 0, WorkHours::Source::fallback}).size(), 1);
}

TEST(ReminderSet, DigestSwitchAndText)
{
    EXPECT_TRUE(ReminderSet::digestOn({}));
    EXPECT_TRUE(ReminderSet::digestOn({"# Memory", "reminder_digest: yes"}));
    EXPECT_FALSE(ReminderSet::digestOn({"## Settings", "\treminder_digest:OFF"}));
    EXPECT_TRUE(ReminderSet::digestOn({"- reminder_digest: off"}));
    EXPECT_EQ(ReminderSet::digestText({"A"}), (ReminderSet::DigestText{"1 due today", "A"}));
    EXPECT_EQ(ReminderSet::digestText({"A", "B"}), (ReminderSet::DigestText{"2 due today", "A, B"}));
    EXPECT_EQ(ReminderSet::digestText({"A", "B", "C"}), (ReminderSet::DigestText{"3 due today", "A, B +1"}));
}

TEST(ReminderSet, OrderAtTheSameMinuteIsById)
{
    // Zed's reminder falls on the moment of the 5 March digest, so entries 1 and 2 tie, after the
    // 4 March digest. The id breaks the tie, which keeps the order the same from plan to plan.
    const auto list = plan({"- [ ] Zed | deadline: 2025-03-04 | remind: 2025-03-05 10:00",
                            "- [ ] Due | deadline: 2025-03-04"},
                           {});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].fireAt, list[2].fireAt);
    EXPECT_LT(list[1].id, list[2].id);
}

TEST(ReminderSet, DigestInADaylightSavingGapAndHugeHorizons)
{
    // Berlin skips 02:00-03:00 on 2025-03-30: a 02:00 digest rings at 03:00.
    const WorkHours::Reading two{{2}, 30, WorkHours::Source::learned};
    const auto list = ReminderSet::upcoming({"- [ ] A | deadline: 2025-03-01"}, {}, two, at(29, 12),
                                            ReminderSet::horizon);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].fireAt, at(30, 3));
    EXPECT_EQ(list[0].fireAt.time(), QTime(3, 0));

    // A horizon past any date saturates instead of wrapping to the past.
    const auto far = ReminderSet::upcoming({"- [ ] Far | remind: 2999-01-01 09:00"}, kDigestOff, kHours, kNow,
                                           std::numeric_limits<qint64>::max());
    EXPECT_EQ(titles(far), QStringList{"Far"});
    // The reminder is an hour ahead, yet a negative horizon ends the window before now, so nothing
    // fits.
    EXPECT_TRUE(ReminderSet::upcoming({"- [ ] A | remind: 2025-03-04 09:00"}, kDigestOff, kHours, kNow, -5).isEmpty());
}

// The lines mayRing keeps plan what all the lines plan, whatever the hour and the switch;
// the lines it turns down can bring nothing.
TEST(ReminderSet, TheLinesThatMayRingPlanWhatAllLinesPlan)
{
    const QStringList todos = {
        "# Todos",
        "- [ ] Now | remind: 2025-03-04 08:00",
        "- [ ] Call Ann | remind: 2025-03-04 09:00 | effort: 1h",
        "- [ ]  call ann  | REMIND: 2025-03-04 09:00",
        "- [?] Proposed | remind: 2025-03-04 10:00",
        "- [x] Done | remind: 2025-03-04 10:00",
        "- [x] Done repeating, not armed | repeat: daily | remind: 2025-03-04 10:00",
        "- [x] Armed | Repeat: daily | defer: 2025-03-05 | remind: 2025-03-05 09:00",
        "    - [ ] Indented | remind: 2025-03-04 13:00",
        "  note | remind: 2025-03-04 14:00",
        "- [ ] A | deadline: 2025-03-04",
        "- [ ] B | Deadline: 2025-03-03",
        "- [ ] D | deadline: 2025-03-05 | remind: 2025-03-05 15:00",
        "- [ ] E",
        "- [ ] F | deadline: someday | project: x",
        "- [x] G | deadline: 2025-03-01",
        "- [ ] Sp\u00e4t | d\u00c9adline: 2025-03-04",
    };
    QStringList ringing;
    for (const QString& line : todos) {
        if (ReminderSet::mayRing(line))
            ringing.append(line);
    }
    // Ten is more than the lines that plan anything here: the filter sees neither clock nor switch
    // and may keep a line that brings nothing. Dropping one that matters is what the loop below
    // would catch.
    EXPECT_EQ(ringing.size(), 10);
    for (const QDateTime& now : {kNow, at(4, 11), at(5, 9, 30)}) {
        for (const QStringList& memory : {QStringList{}, kDigestOff}) {
            const auto all = plan(todos, memory, now);
            // Keeps two empty lists from passing as equal. The tightest case is 5 March 09:30 with
            // digests off, where only D at 15:00 is left.
            EXPECT_FALSE(all.isEmpty());
            EXPECT_EQ(plan(ringing, memory, now), all) << now.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST(PlannedReminder, JsonRoundTrip)
{
    const PlannedReminder r{"0123456789abcdef", "A", "", at(4, 9), PlannedReminder::Kind::digest};
    const QJsonObject o = r.toJson();
    EXPECT_EQ(o.value("kind").toString(), QStringLiteral("digest"));
    // Written as UTC: 09:00 in Berlin's winter time is 08:00Z. The moment read back still equals
    // the original, since QDateTime compares instants.
    EXPECT_EQ(o.value("fireAt").toString(), QStringLiteral("2025-03-04T08:00:00Z"));
    EXPECT_EQ(PlannedReminder::fromJson(o), r);
    QJsonObject bad = o;
    bad.insert("kind", "other");
    EXPECT_FALSE(PlannedReminder::fromJson(bad));
    bad = o;
    // The empty body in r reads back fine, but a missing one makes the whole object unreadable,
    // just like an unknown kind.
    bad.remove("body");
    EXPECT_FALSE(PlannedReminder::fromJson(bad));
}
