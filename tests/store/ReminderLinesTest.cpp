#include "records/ReminderSet.h"
#include "store/ReminderLines.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvantis;

namespace {

const QStringList remindingDocument{
    "# Todos",
    "- [ ] Pay rent | deadline: 2026-03-31",
    "  note | remind: 2026-03-10 09:00",
    "- [ ] Standup | effort: 15m",
    "- [x] Water plants | repeat: daily | defer: 2026-03-11 | remind: 2026-03-11 08:00",
    "- [ ] Call Ada | remind: 2026-03-10 14:00",
    "- [?] Try the new tool | remind: 2026-03-10 15:00",
    "- [ ] Standup | effort: 15m",
};

QStringList ringingOf(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        if (ReminderSet::mayRing(line))
            out.append(line);
    }
    return out;
}

} // namespace

// Carried from one list to the next, the lines that may ring are those a fresh read finds,
// wherever the change falls and however many lines it adds or takes.
TEST(ReminderLines, CarriedAsAFreshReadFindsThem)
{
    struct Edit {
        const char* name;
        std::function<void(QStringList&)> apply;
    };
    const std::vector<Edit> edits{
        {"nothing", [](QStringList&) {}},
        {"a reminder set", [](QStringList& l) { l[3] = "- [ ] Standup | effort: 15m | remind: 2026-03-10 09:00"; }},
        {"a reminder's task ticked off", [](QStringList& l) { l[5] = "- [x] Call Ada | remind: 2026-03-10 14:00"; }},
        {"a deadline's task ticked off", [](QStringList& l) { l[1] = "- [x] Pay rent | deadline: 2026-03-31"; }},
        {"a line added at the top", [](QStringList& l) { l.insert(0, "- [ ] First | deadline: 2026-04-01"); }},
        {"a line added at the end", [](QStringList& l) { l.append("- [ ] Last | remind: 2026-03-10 16:00"); }},
        {"two lines taken from the middle", [](QStringList& l) { l.remove(3, 2); }},
        {"a repeated line that rings added beside its twin",
         [](QStringList& l) { l.insert(5, "- [ ] Call Ada | remind: 2026-03-10 14:00"); }},
        {"every line gone", [](QStringList& l) { l.clear(); }},
        {"a deadline moved into the digest", [](QStringList& l) { l[1] = "- [ ] Pay rent | deadline: 2026-03-11"; }},
        {"a reminder moved", [](QStringList& l) { l[5] = "- [ ] Call Ada | remind: 2026-03-11 10:00"; }},
        {"a deadline set where a line was added above",
         [](QStringList& l) {
             l.insert(1, "- [ ] Early | remind: 2026-03-10 12:00");
             l[4] = "- [ ] Standup | effort: 15m | deadline: 2026-03-10";
         }},
        {"a proposal accepted", [](QStringList& l) { l[6] = "- [ ] Try the new tool | remind: 2026-03-10 15:00"; }},
    };
    // The reminders planned from the carried facts are those planned from the lines themselves:
    // a fact kept for a line that changed would ring at the old time or miss the digest.
    const QDateTime now(QDate(2026, 3, 10), QTime(8, 0));
    WorkHours::Reading hours;
    hours.peaks = {9};
    const auto planned = [&](const ReminderLines& reading) {
        return ReminderSet::upcoming(reading.facts(), {}, hours, now, ReminderSet::horizon);
    };
    const auto plannedFresh = [&](const QStringList& lines) {
        return ReminderSet::upcoming(lines, {}, hours, now, ReminderSet::horizon);
    };
    for (const Edit& edit : edits) {
        ReminderLines reading;
        EXPECT_EQ(reading.read(remindingDocument), ringingOf(remindingDocument)) << edit.name;
        EXPECT_EQ(planned(reading), plannedFresh(remindingDocument)) << edit.name;
        QStringList after = remindingDocument;
        edit.apply(after);
        EXPECT_EQ(reading.read(after), ringingOf(after)) << edit.name;
        EXPECT_EQ(planned(reading), plannedFresh(after)) << edit.name;
        // And back again, from the carried reading.
        EXPECT_EQ(reading.read(remindingDocument), ringingOf(remindingDocument)) << edit.name;
        EXPECT_EQ(planned(reading), plannedFresh(remindingDocument)) << edit.name;
    }
}
