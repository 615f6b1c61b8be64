/*
 * Checks reading a log of finished tasks into days and writing a finished task as one line of it.
 * The parser goes down the text with a current day and a current entry: headings open days, "-
 * [x]" lines open entries, and indented lines become notes of the entry that is still open. The
 * first test packs the edge cases into one text and then checks them one by one.
 */
#include "vault/DoneLog.h"

#include "vault/TodoParser.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(DoneLog, ReadsDaysEntriesNotesAndMarkers)
{
    const QString text =
        "# Done\n"
        "- [x] Before any day | at: 08:00\n"
        "> started 07:00\n"
        "\n"
        "## 2025-03-04\n"
        "> started 08:10\n"
        "> preflight  planned three \n"
        "- [x] Write report | Project: Home | effort: 1h | spent: 1h 30m | ran: 5m | AT: 09:15\n"
        "  first note\n"
        "  - [X] capital is a note\n"
        "   \n"
        "  - [x] Indented entry | at: 09:15\n"
        "  - [ ] open ends notes\n"
        "  dropped\n"
        "- [x] Write report | at: 09:15 | spent: 90\n"
        "- [x] Write report | at: 10:00 | projects: x\n"
        "- [x] | project: Home\n"
        "- [X] not an entry\n"
        "  not a note\n"
        "> call 10:30 Deploy | by: claude | kind: question | outcome: done\n"
        "> closed 18:00 | shipped: 3\n"
        "## 2025-03-05\n"
        "- [x] Write report | at: 09:15\n"
        "## 2025-03-04\n";
    const QList<DoneDay> days = DoneLogParser::parse(text);
    // The second heading for 2025-03-04 opens a day of its own rather than adding to the first.
    // The entry above the first heading belongs to no day and is dropped.
    ASSERT_EQ(days.size(), 3);
    const DoneDay& d = days[0];
    EXPECT_EQ(d.id, "2025-03-04");
    EXPECT_EQ(d.preflight, QString("planned three"));
    EXPECT_EQ(d.closed, QString("18:00 | shipped: 3"));
    ASSERT_EQ(d.entries.size(), 5);

    const DoneEntry& e = d.entries[0];
    EXPECT_EQ(e.title, "Write report");
    EXPECT_EQ(e.project, QString("Home"));
    EXPECT_EQ(e.effort, "1h");
    EXPECT_EQ(e.spentMinutes, 90);
    EXPECT_EQ(e.at, QString("09:15"));
    // A blank line made of spaces is kept as an empty note, and a capital X makes no entry, so
    // that line is a note as well.
    EXPECT_EQ(e.notes, (QStringList{"first note", "- [X] capital is a note", ""}));
    // The key is made of day, time, title and occurrence, which keeps two equal entries of one day
    // apart.
    EXPECT_EQ(e.logKey(), "2025-03-04|09:15|Write report#0");

    EXPECT_EQ(d.entries[1].title, "Indented entry");
    // The open task "- [ ]" ended this entry's notes, so the indented "dropped" line went nowhere.
    EXPECT_TRUE(d.entries[1].notes.isEmpty());
    // Occurrences count entries with the same time and title: the second one at 09:15 gets 1,
    // while the one at 10:00 starts again at 0.
    EXPECT_EQ(d.entries[2].occurrence, 1);
    // "90" has no unit and isn't taken as a duration.
    EXPECT_EQ(d.entries[2].spentMinutes, std::nullopt);
    EXPECT_EQ(d.entries[3].occurrence, 0);
    EXPECT_EQ(d.entries[3].project, std::nullopt);
    // With nothing before the bar, the first part becomes the title, even if it looks like a
    // field. There is no time either, so the key below has nothing between its bars.
    EXPECT_EQ(d.entries[4].title, "project: Home");
    EXPECT_EQ(d.entries[4].project, std::nullopt);
    EXPECT_EQ(d.entries[4].logKey(), "2025-03-04||project: Home#0");

    EXPECT_EQ(days[1].entries.value(0).occurrence, 0);
    EXPECT_EQ(days[2].date, "2025-03-04");
    // The count expected is 1 or 0, depending on whether CallLine accepts the line, so the log
    // must agree with that parser.
    EXPECT_EQ(d.calls.size(), qsizetype(CallLine::parse(u"> call 10:30 Deploy | by: claude | kind: question | outcome: done").has_value()));

    const auto ordered = DoneLogParser::newestFirst(days);
    EXPECT_EQ(ordered[0].date, "2025-03-05");
    EXPECT_EQ(ordered[1].entries.size(), 5); // equal names keep file order
    EXPECT_TRUE(ordered[2].entries.isEmpty());
}

TEST(DoneLog, CrLfEntriesKeepTheirNotes)
{
    // The carriage return has to be cut from each line; otherwise the note would read "note\r".
    const auto days = DoneLogParser::parse(u"## 2025-03-04\r\n- [x] A | at: 09:00\r\n  note\r\n- [x] B | at: 09:05\r\n");
    ASSERT_EQ(days.size(), 1);
    ASSERT_EQ(days[0].entries.size(), 2);
    EXPECT_EQ(days[0].entries[0].notes, QStringList{"note"});
}

TEST(DoneLog, EntryLine)
{
    // value(0) gives a default item if parsing yields nothing, so a failure shows in the
    // comparison and not as a crash.
    TodoItem bare = TodoParser::parse({"- [ ] Just this"}).value(0);
    EXPECT_EQ(DoneLogParser::entryLine(bare, u"17:40"), "- [x] Just this | at: 17:40");

    TodoItem full = TodoParser::parse(
        {"- [ ] Ship | project: Web | effort: 90m | started: 2025-03-01 | spent: 2h | ran: 45m"}).value(0);
    // Durations are written in normal form, so 90m becomes 1h 30m, and the time of finishing goes
    // last.
    EXPECT_EQ(DoneLogParser::entryLine(full, u"09:05"),
              "- [x] Ship | project: Web | effort: 1h 30m | started: 2025-03-01 | spent: 2h | ran: 45m | at: 09:05");

    TodoItem outside;
    // A line break or a bar inside a value could start a false entry or field. They are written as
    // a space and a slash, so the result stays one line with its own fields only.
    outside.title = "Evil\n- [x] forged | at: 00:00";
    outside.project = "P | effort: 9h";
    EXPECT_EQ(DoneLogParser::entryLine(outside, u"10:00"),
              "- [x] Evil - [x] forged / at: 00:00 | project: P / effort: 9h | at: 10:00");
}
