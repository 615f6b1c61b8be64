/*
 * Checks the text made from learned paces and the single note chosen for a day. The helpers build
 * just enough records for a case, and note() runs the chooser at one fixed time, so the dates in
 * the done days are read against 12 March 2026. Most note cases fill one kind of input and leave
 * the rest empty, so that one note can speak; a few fill two, to show which is tried first.
 * Expected strings are compared whole, so any change of wording must be made here too.
 */
#include "planning/CalibrationPanel.h"
#include "planning/DayNotes.h"
#include "records/CalibrationSummary.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

Calibration::Pace pace(double m, int samples, QString learnedOn = {})
{
    return {m, samples, std::move(learnedOn)};
}

// Entries are titled "0", "1" and so on. Done times are given by position, and closing the day
// only sets a closing time, so a day can be closed with no entries.
DoneDay doneDay(QString date, int entries, QStringList ats = {}, bool closed = false)
{
    DoneDay d;
    d.date = std::move(date);
    for (int i = 0; i < entries; ++i) {
        DoneEntry e;
        e.title = QString::number(i);
        // The list of times may be shorter than the entries; the rest keep no time.
        if (i < ats.size())
            e.at = ats[i];
        d.entries << e;
    }
    if (closed)
        d.closed = QStringLiteral("21:00");
    return d;
}

TodoItem task(QString title, qint64 carried, std::optional<QString> project = {})
{
    TodoItem t;
    t.title = std::move(title);
    t.setCarried(carried);
    t.project = std::move(project);
    return t;
}

std::string note(const DayQueue& q, const QList<DoneDay>& done, const MemoryContext& m, const QDateTime& now)
{
    const auto n = DayNotes::pick(q, done, m, now, Qt::Monday);
    return n ? n->text.toStdString() : std::string("<none>");
}

// Days since an earlier entry are counted from this date: an entry on 9 March is 3 days old.
const QDateTime kNow(QDate(2026, 3, 12), QTime(18, 0)); // a Thursday

} // namespace

TEST(CalibrationSummary, Lines)
{
    // With nothing learned the user's line is still written, while the agents' line is left out.
    Calibration::Reading empty;
    EXPECT_EQ(Calibration::summary(empty, {}),
              (QStringList {"Calibration (learned from done.md; the scheduler multiplies, so write effort raw):",
                            "  the user: not yet, 0 of 5 timed"}));

    Calibration::Reading r;
    r.yours = pace(1.3, 10);
    // Only "atlas" gets a display name below. "pinned" has none, so it is capitalised in the
    // user's line but appears as its bare key in the agents' line.
    r.projects = {{"atlas", pace(1.5, 7)}, {"pinned", pace(1.1, 5)}};
    r.names = {{"atlas", "Atlas"}};
    r.agents = pace(0.6, 8);
    r.agentProjects = {{"atlas", pace(0.7, 5)}, {"pinned", pace(0.9, 6)}};
    // A pin wins over a learned pace: "pinned" was learned as 1.1 but shows its pin, 1.25, written
    // 1.2. "beacon" has a pin and no timed tasks, and still gets its place.
    const QMap<QString, double> pins {{"beacon", 2.0}, {"pinned", 1.25}};
    EXPECT_EQ(Calibration::summary(r, pins).join('\n').toStdString(),
              (QStringList {"Calibration (learned from done.md; the scheduler multiplies, so write effort raw):",
                            QString::fromUtf8("  the user: 1.3× (10 timed) · Atlas 1.5× (7) · Beacon 2.0× pinned · Pinned 1.2× pinned"),
                            QString::fromUtf8("  agents: 0.6× (8 runs) · Atlas 0.7× (5) · pinned 0.9× (6), shown only, never packed")})
                  .join('\n').toStdString());

    // Agents learned before the user: the user's line still says "not yet", the agents' follows.
    Calibration::Reading agentsOnly;
    // Three timed tasks are too few for a pace of the user's own, so the count is shown against
    // the 5 needed.
    agentsOnly.timed = 3;
    agentsOnly.agents = pace(0.5, 6);
    EXPECT_EQ(Calibration::summary(agentsOnly, {}).mid(1),
              (QStringList {"  the user: not yet, 3 of 5 timed",
                            QString::fromUtf8("  agents: 0.5× (6 runs), shown only, never packed")}));
}

TEST(CalibrationPanel, Rows)
{
    using Row = CalibrationPanel::Row;
    // The hint counts down what is missing: none of 5 timed asks for 5 more.
    MemoryContext fresh;
    EXPECT_EQ(CalibrationPanel::rows(fresh),
              (QList<Row> {{"Your pace", "0/5", false, "Time 5 more timed tasks and Corvantis learns how long your work really takes."}}));
    // Four timed leaves 5 - 4 = 1, which also checks the singular "task".
    fresh.learned.timed = 4;
    EXPECT_EQ(CalibrationPanel::rows(fresh)[0].hint, "Time 1 more timed task and Corvantis learns how long your work really takes.");

    MemoryContext m;
    m.learned.yours = pace(1.2, 9);
    // Each project stands for one case: "atlas" is pinned at 1.5 against a learned 1.2, "same" is
    // pinned at just what was learned, "learned" has no pin, "early" has only 2 timed tasks and
    // "zulu" only a pin.
    m.learned.projects = {{"atlas", pace(1.2, 6)}, {"same", pace(1.5, 5)}, {"learned", pace(0.8, 7)}};
    m.learned.timedByProject = {{"atlas", 6}, {"early", 2}};
    m.learned.names = {{"atlas", "Atlas"}, {"early", "early days"}};
    m.learned.agents = pace(0.6, 8);
    m.learned.agentProjects = {{"atlas", pace(0.7, 5)}};
    m.calibration = {{"atlas", 1.5}, {"same", 1.5}, {"zulu", 2.0}};
    // The log's figure is mentioned only where it differs from the pin, so Atlas has it and Same
    // does not. The flag is true for the user's and projects' paces in use, and false for a pace
    // still being learned and for the agents' rows.
    EXPECT_EQ(CalibrationPanel::rows(m),
              (QList<Row> {
                  {"Your pace", QString::fromUtf8("1.2×"), true, "Median of your last 9 timed tasks. Every project without its own uses it."},
                  {"Atlas", QString::fromUtf8("1.5×"), true, QString::fromUtf8("Pinned in memory.md. Your log says 1.2×.")},
                  {"early days", "2/5", false, "3 more timed tasks and it gets its own."},
                  {"Learned", QString::fromUtf8("0.8×"), true, "Learned from 7 of your timed tasks."},
                  {"Same", QString::fromUtf8("1.5×"), true, "Pinned in memory.md."},
                  {"Zulu", QString::fromUtf8("2.0×"), true, "Pinned in memory.md."},
                  {"Agents", QString::fromUtf8("0.6×"), false, "Measured while they work, over their last 8 tasks. Never packed into your day."},
                  {QString::fromUtf8("Agents · Atlas"), QString::fromUtf8("0.7×"), false, "Over their last 5 Atlas tasks."},
              }));
}

TEST(DayNotes, EachBuilderInTurn)
{
    const DayQueue noPlan;
    const MemoryContext noMemory;
    // Back after a gap.
    EXPECT_EQ(note(noPlan, {doneDay("2026-03-09", 1)}, noMemory, kNow), "Nothing logged for 3 days.");
    // An entry today does not hide the gap before it: the days are counted from today back to the
    // previous logged day, and only the wording changes.
    EXPECT_EQ(note(noPlan, {doneDay("2026-03-12", 1), doneDay("2026-03-09", 1)}, noMemory, kNow), "First thing logged in 3 days.");
    // Two days are too short a gap for a note.
    EXPECT_EQ(note(noPlan, {doneDay("2026-03-10", 1)}, noMemory, kNow), "<none>");
    EXPECT_EQ(note(noPlan, {doneDay("2026-03-12", 1)}, noMemory, kNow), "<none>");

    // A pace learned today: the person's own first, else the first project key.
    MemoryContext learned;
    // Both paces carry today's date as the day they were learned. Beta is listed first, yet alpha
    // is reported, because the key order decides.
    learned.learned.projects = {{"beta", pace(1.4, 5, "2026-03-12")}, {"alpha", pace(1.6, 6, "2026-03-12")}};
    EXPECT_EQ(note(noPlan, {}, learned, kNow), "Alpha has its own pace now: 1.6× your estimates, from 6 timed tasks.");
    // Adding the user's own pace silences the two project paces, though both were also learned
    // today.
    learned.learned.yours = pace(1.3, 5, "2026-03-12");
    EXPECT_EQ(note(noPlan, {}, learned, kNow), "Corvantis learned your pace today: 1.3× your estimates, from 5 timed tasks.");

    // Personal best.
    const QList<DoneDay> best {doneDay("2026-03-12", 3), doneDay("2026-03-11", 2), doneDay("2026-03-10", 1), doneDay("2026-03-09", 0)};
    EXPECT_EQ(note(noPlan, best, noMemory, kNow), "3 done — more than any day you've logged.");
    // Dropping the oldest day, which has no entries, removes the note: today and two earlier days
    // are too little history for a best.
    EXPECT_EQ(note(noPlan, best.mid(0, 3), noMemory, kNow), "<none>");
    QList<DoneDay> tied = best;
    // The 9th now also has 3 entries, and equalling an earlier day is not beating it.
    tied[3] = doneDay("2026-03-09", 3);
    EXPECT_EQ(note(noPlan, tied, noMemory, kNow), "<none>");

    // Carried.
    DayQueue plan;
    plan.backlog = {task("later", 4)};
    // "first" and "later" were both moved 4 times; the tie goes to the task in today's list, not
    // the backlog.
    plan.today = {task("first", 4), task(QString(35, QChar('x')), 2)};
    EXPECT_EQ(note(plan, {}, noMemory, kNow), "You've moved “first” 4 times.");
    plan.backlog.clear();
    // This title has 39 characters, 33 letters, two spaces and "tail". It is cut, and the spaces
    // before the cut are dropped so that the ellipsis follows the last letter.
    plan.today = {task(QString(33, QChar('x')) + "  tail", 5)};
    EXPECT_EQ(note(plan, {}, noMemory, kNow), "You've moved “" + std::string(33, 'x') + "…” 5 times.");
    // A title of 34 characters is still shown whole.
    plan.today = {task(QString(34, QChar('y')), 3)};
    EXPECT_EQ(note(plan, {}, noMemory, kNow), "You've moved “" + std::string(34, 'y') + "” 3 times.");

    // Calibration of today's projects.
    DayQueue projects;
    projects.today = {task("a", 0, QString("atlas")), task("b", 0, QString("beacon"))};
    MemoryContext pinned;
    // Neither 1.3 nor 1.39 is far enough from the plain estimate to be worth a note.
    pinned.calibration = {{"atlas", 1.3}, {"beacon", 1.39}};
    EXPECT_EQ(note(projects, {}, pinned, kNow), "<none>");
    pinned.calibration = {{"atlas", 1.6}, {"beacon", 1.4}};
    EXPECT_EQ(note(projects, {}, pinned, kNow), "Atlas is set to 1.6× your estimates in memory.md.");
    MemoryContext slow;
    // With no pins, today's projects fall back on the user's own pace. It has no learning date, so
    // it is not announced as learned today.
    slow.learned.yours = pace(1.5, 10);
    EXPECT_EQ(note(projects, {}, slow, kNow), "Your last 10 timed tasks ran 1.5× their estimates.");

    // Streak, then late finishing.
    const QList<DoneDay> streak {doneDay("2026-03-11", 0, {}, true), doneDay("2026-03-10", 0, {}, true), doneDay("2026-03-09", 0, {}, true)};
    EXPECT_EQ(note(noPlan, streak, noMemory, kNow), "3 days closed in a row.");
    EXPECT_EQ(note(noPlan, streak.mid(0, 2), noMemory, kNow), "<none>");
    // A personal best is tried before a longer streak.
    const QList<DoneDay> bestAndStreak {doneDay("2026-03-12", 3, {}, true), doneDay("2026-03-11", 2, {}, true),
                                        doneDay("2026-03-10", 1, {}, true), doneDay("2026-03-09", 0, {}, true),
                                        doneDay("2026-03-08", 0, {}, true)};
    EXPECT_EQ(note(noPlan, bestAndStreak, noMemory, kNow), "3 done — more than any day you've logged.");
    // Without today there is no best to report, and the four closed days from the 8th to the 11th
    // speak instead.
    EXPECT_EQ(note(noPlan, bestAndStreak.mid(1), noMemory, kNow), "4 days closed in a row.");

    QList<DoneDay> late;
    // The other notes are kept quiet here: today's 3 entries only tie with earlier days, the days
    // follow each other without a gap, and none is closed.
    late << doneDay("2026-03-12", 3, {"21:10", "22:00", "9:30"}) << doneDay("2026-03-11", 3, {"08:00", "23:59", "24:00"})
         << doneDay("2026-03-10", 3, {"10:00", "21:00", "ab:cd"}) << doneDay("2026-03-09", 3, {"11:00", "12:00", "21:30"})
         << doneDay("2026-03-08", 2, {"13:00", "22:15"}) << doneDay("2026-03-07", 0);
    EXPECT_EQ(note(noPlan, late, noMemory, kNow), "<none>"); // eleven readable hours
    // 15:00 is not late, so it cannot raise the share. The note appears because there are now
    // enough readable times to judge by.
    late[5] = doneDay("2026-03-07", 1, {"15:00"});
    EXPECT_EQ(note(noPlan, late, noMemory, kNow), "50% of what you finish lands after 21:00.");
    // A signed hour reads as a number: "+9" is 9, while "-1" and a bare "22" without ":" are none.
    late[5] = doneDay("2026-03-07", 3, {"-1:00", "22", "+9:05"});
    EXPECT_EQ(note(noPlan, late, noMemory, kNow), "50% of what you finish lands after 21:00.");
    // Without "+9:05" the note goes away again, so the other two entries add nothing to the count.
    late[5] = doneDay("2026-03-07", 2, {"-1:00", "22"});
    EXPECT_EQ(note(noPlan, late, noMemory, kNow), "<none>");
}
