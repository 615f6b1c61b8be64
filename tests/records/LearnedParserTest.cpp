/*
 * Checks the log of lessons as text and as data: parse turns it into days with entries, render
 * writes days out newest first, insert edits a list of lines in place, and unionOf brings a
 * server's text into the local one. An entry is known by its date and title together. Parsing
 * drops what it does not understand, so the tests of insert and unionOf make sure that such text
 * survives in the document.
 */
#include "records/LearnedParser.h"

#include "util/Text.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Leaves the three details unset, which is not the same as set to empty text when two entries are
// compared.
Learning entry(QString date, QString title, std::optional<QString> project = {})
{
    Learning l;
    l.date = std::move(date);
    l.title = std::move(title);
    l.project = std::move(project);
    return l;
}

} // namespace

TEST(LearnedParser, ReadsDaysEntriesAndDetails)
{
    // The later of two projects wins, detail names ignore case, and a repeated "believed" replaces
    // the first. "keeps going" joins the "so" text, although a "believed" line stands directly
    // above it. The unindented line is skipped without ending the entry, so "turned out" still
    // belongs to it.
    const QString doc =
        "# Learned\n"
        "\n"
        "## 2026-01-01\n" // preamble-looking section without entries is dropped
        "stray\n"
        "## 2026-03-02\n"
        "- Caches lie | project: web | project: api\n"
        "  Believed: the cache was warm\n"
        "  so: measure first\n"
        "  believed: replaced\n"
        "  keeps going\n"
        "unindented line\n"
        "\tturned out: it was cold\n"
        "- a | b | note: x | project:\n"
        "- \n"
        "-\n"
        "  ## 2026-03-01\r\n"
        "- | project: only\n";
    const QList<LearnedDay> days = LearnedParser::parse(doc);
    // The other two headings have no entry with a title, since "- | project: only" names just a
    // project, and a day without entries is not returned.
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].date, "2026-03-02");
    ASSERT_EQ(days[0].entries.size(), 2);
    const Learning& first = days[0].entries[0];
    EXPECT_EQ(first.title, "Caches lie");
    EXPECT_EQ(first.project, QString("api"));
    EXPECT_EQ(first.believed, QString("replaced"));
    EXPECT_EQ(first.soWhat, QString("measure first keeps going"));
    EXPECT_EQ(first.turnedOut, QString("it was cold"));
    EXPECT_EQ(first.id(), "2026-03-02|Caches lie");
    const Learning& second = days[0].entries[1];
    // The last part has no project name, so nothing is split off and the whole line stays the
    // title.
    EXPECT_EQ(second.title, "a | b | note: x | project:");
    EXPECT_FALSE(second.project.has_value());

    EXPECT_TRUE(LearnedParser::parse(LearnedParser::seed().join('\n')).isEmpty());
}

TEST(LearnedParser, WritesEntryLinesAndRendersDocument)
{
    Learning l = entry("2026-03-02", "Ask early", QString("ops"));
    // Set but empty, so lines writes no "believed" line for it; the reading back below depends on
    // this.
    l.believed = QString();
    l.turnedOut = QString("they were waiting");
    l.soWhat = QString("ping on day one");
    EXPECT_EQ(LearnedParser::lines(l),
              (QStringList {"- Ask early | project: ops", "  turned out: they were waiting", "  so: ping on day one"}));
    EXPECT_EQ(LearnedParser::lines(entry("d", "t")), QStringList {"- t"});

    // Given oldest first on purpose, so that the expected text shows render doing the sorting.
    const QList<LearnedDay> days {{"2026-01-05", {entry("2026-01-05", "old")}}, {"2026-03-02", {l}}};
    EXPECT_EQ(LearnedParser::render(LearnedParser::preamble(LearnedParser::seed()), days),
              "# Learned\n\nWhat turned out to be false. done.md is what happened; this is what you were wrong about.\n\n"
              "## 2026-03-02\n- Ask early | project: ops\n  turned out: they were waiting\n  so: ping on day one\n\n"
              "## 2026-01-05\n- old");
    EXPECT_EQ(LearnedParser::render({}, days.mid(0, 1)), "## 2026-01-05\n- old");
    EXPECT_EQ(LearnedParser::render({"# Learned"}, {}), "# Learned");
    // Greater code point first, also beyond the Basic Multilingual Plane; equal dates keep their order.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // In UTF-16 the emoji starts with the unit D83D, which is below FF01, while its code point
    // 1F600 is above it. Comparing unit by unit would put the days in the wrong order.
    const QString fullwidth = QString::fromUcs4(U"\uFF01");
    // Two days with the same date stay two sections and are not merged.
    EXPECT_EQ(LearnedParser::render({}, {{fullwidth, {entry(fullwidth, "a")}}, {emoji, {entry(emoji, "b")}},
                                         {fullwidth, {entry(fullwidth, "c")}}}),
              "## " + emoji + "\n- b\n\n## " + fullwidth + "\n- a\n\n## " + fullwidth + "\n- c");
    // A document rendered here reads back as the same days, newest first.
    const QString text = LearnedParser::render({"# Learned"}, days);
    const QList<LearnedDay> back = LearnedParser::parse(text);
    ASSERT_EQ(back.size(), 2);
    Learning written = l;
    written.believed.reset(); // an empty detail is not written, so it reads back absent
    EXPECT_EQ(back[0], (LearnedDay {"2026-03-02", {written}}));
    EXPECT_EQ(back[1], days[0]);
}

TEST(LearnedParser, InsertsOnTopOfItsDayOrAboveAllDays)
{
    QStringList doc = LearnedParser::seed();
    doc << "## 2026-01-05" << "- old";
    // The day exists, so the entry goes directly under its heading, above "old".
    LearnedParser::insert(entry("2026-01-05", "newer"), doc);
    LearnedParser::insert(entry("2026-09-09", "later day"), doc);
    // A new day goes above the first day in the file without comparing dates, which is why
    // 2025-01-01 ends up over 2026-09-09.
    LearnedParser::insert(entry("2025-01-01", "earlier day"), doc);
    EXPECT_EQ(doc.join(QChar(10)).toStdString(),
              "# Learned\n\nWhat turned out to be false. done.md is what happened; this is what you were wrong about.\n\n"
              "## 2025-01-01\n- earlier day\n\n## 2026-09-09\n- later day\n\n## 2026-01-05\n- newer\n- old");

    QStringList empty;
    LearnedParser::insert(entry("d", "t"), empty);
    // The empty last element becomes the final line break when the lines are joined.
    EXPECT_EQ(empty, (QStringList {"## d", "- t", ""}));

    // The first lesson in a file that holds only its preamble ends the file with one line break,
    // with or without the break the file had.
    for (const QString& preamble : {QString("# Learned\n\nMy notes\n"), QString("# Learned\n\nMy notes")}) {
        QStringList first = Text::splitLines(preamble);
        LearnedParser::insert(entry("d", "t"), first);
        EXPECT_EQ(Text::joinLines(first), "# Learned\n\nMy notes\n\n## d\n- t\n") << preamble.toStdString();
    }
}

TEST(LearnedParser, UnionKeepsLocalTextByteForByte)
{
    // Holds what a parse and render would lose: notes at the top, free text under an entry, a day
    // without entries, and CR LF breaks.
    const QString local =
        "# Learned\r\n\r\nmy own notes\r\n\r\n## 2026-03-02\r\n"
        "- Caches lie\r\n  believed: warm\r\n  continued\r\n"
        "free text the reader skips\r\n"
        "## 2026-03-01\r\n"
        "(no entries here yet)\r\n";
    // The server knows the same entry with other details: nothing new, nothing changes.
    const QString same = "## 2026-03-02\n- Caches lie\n  believed: something else\n";
    // With nothing to add, the local text must come back unchanged and not rendered anew.
    EXPECT_EQ(LearnedParser::unionOf(local, same), local);
    EXPECT_EQ(LearnedParser::unionOf(local, ""), local);
    EXPECT_EQ(LearnedParser::unionOf(local, local), local);

    // Brings one new day, one entry already known and one new entry written twice.
    const QString server =
        "## 2026-03-05\n- Newest | project: x\n  so: a\n- Second\n"
        "## 2026-03-02\n- Caches lie\n- Also on the second\n- Also on the second\n";
    // The new day goes above the local days with its entries in the server's order. The new entry
    // of 2026-03-02 goes on top of that day, once, and the added lines take the CR LF breaks of
    // the local text.
    EXPECT_EQ(LearnedParser::unionOf(local, server),
              "# Learned\r\n\r\nmy own notes\r\n\r\n"
              "## 2026-03-05\r\n- Newest | project: x\r\n  so: a\r\n- Second\r\n\r\n"
              "## 2026-03-02\r\n- Also on the second\r\n"
              "- Caches lie\r\n  believed: warm\r\n  continued\r\n"
              "free text the reader skips\r\n"
              "## 2026-03-01\r\n"
              "(no entries here yet)\r\n");
}

TEST(LearnedParser, UnionIntoEmptyLocalStartsFromTheStarterText)
{
    const QString starter =
        "# Learned\n\nWhat turned out to be false. done.md is what happened; this is what you were wrong about.\n\n";
    // The date 2026-03-01 appears twice around a later day. The result has it once, with both
    // entries in their order, below the later day, and the repeated "Lesson" is written once.
    const QString server = "## 2026-03-01\n- Older\n## 2026-03-02\n- Lesson\n- Lesson\n## 2026-03-01\n- Same day\n";
    // A local text of blanks only holds nothing to keep: the server's entries come out rendered.
    for (const QString& local : {QString(), QString(" \n\t\n")})
        EXPECT_EQ(LearnedParser::unionOf(local, server).toStdString(),
                  (starter + "## 2026-03-02\n- Lesson\n\n## 2026-03-01\n- Older\n- Same day").toStdString());
    // Without entries on either side the starter text is not added, so nothing comes from nothing.
    EXPECT_EQ(LearnedParser::unionOf("", ""), "");
    // A local file of plain line feeds gets plain line feeds, and ends with one line break.
    EXPECT_EQ(LearnedParser::unionOf("# Learned\n", "## d\n- t\n"), "# Learned\n\n## d\n- t\n");
}
