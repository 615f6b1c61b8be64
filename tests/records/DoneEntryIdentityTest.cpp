#include "records/DoneEntryIdentity.h"

#include "util/Text.h"

#include <gtest/gtest.h>

using namespace corvantis;
namespace D = DoneEntryIdentity;

TEST(DoneEntryIdentity, Titles)
{
    EXPECT_EQ(D::title(u"  - [x] Ship it | at: 09:00"), QStringLiteral("Ship it"));
    EXPECT_EQ(D::title(u"- [x] | at: 09:00"), QString());
    EXPECT_EQ(D::title(u"- [x]  Plain  "), QStringLiteral("Plain"));
    for (const char* no : {"- [ ] A", "- [X] A", "  note", "- [x]A"})
        EXPECT_FALSE(D::title(QString::fromLatin1(no))) << no;
}

TEST(DoneEntryIdentity, SectionsAndInsertion)
{
    const QStringList lines = {
        "# Done",                      // 0
        "## 2025-03-02",               // 1
        "- [x] A | at: 09:00",         // 2
        "  a note",                    // 3
        "> closed 18:00",              // 4
        "",                            // 5
        "  ",                          // 6
        " ## 2025-03-01 ",             // 7
        "##2025-02-28",                // 8 (not a heading of that day, but not a heading either)
        "## 2025-02-27",               // 9
        "## 2025-03-02",               // 10
        "- [x] B | at: 10:00",         // 11
    };
    EXPECT_EQ(D::dayRange(u"2025-03-02", lines), (D::LineRange{2, 7}));
    EXPECT_EQ(D::dayRange(u"2025-03-01", lines), (D::LineRange{8, 9}));
    EXPECT_EQ(D::dayRange(u"2025-02-27", lines), (D::LineRange{10, 10}));
    EXPECT_FALSE(D::dayRange(u"2025-02-28", lines));
    EXPECT_FALSE(D::dayRange(u"2025-03-02", {}));

    EXPECT_EQ(D::appendIndex(u"2025-03-02", lines), 5); // before the trailing blank lines
    EXPECT_EQ(D::appendIndex(u"2025-03-01", lines), 9); // after the one line it holds
    EXPECT_EQ(D::appendIndex(u"2025-02-27", lines), 10); // empty section: right after the heading
    EXPECT_EQ(D::appendIndex(u"2025-02-27", {"## 2025-02-27"}), 1);
    EXPECT_EQ(D::appendIndex(u"2025-02-27", {"## 2025-02-27", "", ""}), 1);
    EXPECT_FALSE(D::appendIndex(u"2025-01-01", lines));

    // Every section of the day is searched for a title; the rest use only the first.
    EXPECT_TRUE(D::contains(u"B", u"2025-03-02", lines));
    EXPECT_TRUE(D::contains(u"A", u"2025-03-02", lines));
    EXPECT_FALSE(D::contains(u"a", u"2025-03-02", lines));
    EXPECT_FALSE(D::contains(u"A", u"2025-03-01", lines));
    EXPECT_EQ(D::entries(u"2025-03-02", lines), QStringList{"- [x] A | at: 09:00"});
    EXPECT_FALSE(D::latest(u"B", u"2025-03-02", std::nullopt, lines));
    EXPECT_TRUE(D::entries(u"2024-01-01", lines).isEmpty());
}

// An entry placed after the log's last line leaves the log ending with one line break, whether
// or not it had one; a new day on top of the log is set off by one empty line from what follows,
// and adds none at the end of an empty log. A CR LF log stays CR LF.
TEST(DoneEntryIdentity, PlacedEntriesEndTheLogWithOneBreak)
{
    struct Case {
        QString log;
        QString placed; // the entry "- [x] B | at: 10:00" on 2025-03-02, with a note
    };
    const Case cases[] = {
        {"## 2025-03-02\n- [x] A | at: 09:00\n",
         "## 2025-03-02\n- [x] A | at: 09:00\n- [x] B | at: 10:00\n  n\n"},
        {"## 2025-03-02\n- [x] A | at: 09:00", "## 2025-03-02\n- [x] A | at: 09:00\n- [x] B | at: 10:00\n  n\n"},
        {"", "## 2025-03-02\n- [x] B | at: 10:00\n  n\n"},
        {"# Done\n", "# Done\n\n## 2025-03-02\n- [x] B | at: 10:00\n  n\n"},
        {"# Done\n\n", "# Done\n\n## 2025-03-02\n- [x] B | at: 10:00\n  n\n"},
        {"# Done\n\n## 2025-03-01\n- [x] A | at: 09:00\n",
         "# Done\n\n## 2025-03-02\n- [x] B | at: 10:00\n  n\n\n## 2025-03-01\n- [x] A | at: 09:00\n"},
        {"## 2025-03-01\n- [x] A | at: 09:00",
         "## 2025-03-02\n- [x] B | at: 10:00\n  n\n\n## 2025-03-01\n- [x] A | at: 09:00"},
        {"## 2025-03-02\r\n- [x] A | at: 09:00\r\n",
         "## 2025-03-02\r\n- [x] A | at: 09:00\r\n- [x] B | at: 10:00\r\n  n\r\n"},
        {"# Done\r\n\r\n## 2025-03-01\r\n- [x] A | at: 09:00\r\n",
         "# Done\r\n\r\n## 2025-03-02\r\n- [x] B | at: 10:00\r\n  n\r\n\r\n## 2025-03-01\r\n- [x] A | at: 09:00\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log.toStdString());
        QStringList lines = Text::splitLines(c.log);
        D::place(u"2025-03-02", D::block("- [x] B | at: 10:00", {"n"}), lines);
        EXPECT_EQ(Text::joinLines(lines, Text::lineBreakOf(c.log)), c.placed);
    }
    QStringList none;
    EXPECT_EQ(D::place(u"2025-03-02", {"- [x] B | at: 10:00"}, none), 1);
    EXPECT_EQ(none, (QStringList{"## 2025-03-02", "- [x] B | at: 10:00", ""}));
}

TEST(DoneEntryIdentity, TakesBackTheRightEntry)
{
    const QStringList lines = {
        "## 2025-03-02",
        "- [x] Call Ann | at: 09:00", // 1
        "- [x] Call Ann | at: 10:00", // 2
        "- [x] Call  Ann | at: 11:00", // 3: different inner spacing, another title
        "- [x]  Call Ann  | at: 09:00 ", // 4
    };
    const auto latest = [&](const char* at) {
        return D::latest(u"Call Ann", u"2025-03-02", at ? std::optional<QString>(QString::fromLatin1(at)) : std::nullopt,
                         lines);
    };
    EXPECT_EQ(latest("09:00"), 4);
    EXPECT_EQ(latest("10:00"), 2);
    EXPECT_EQ(latest("11:00"), 4);
    EXPECT_EQ(latest(nullptr), 4);
    EXPECT_FALSE(D::latest(u"call ann", u"2025-03-02", std::nullopt, lines));
    EXPECT_FALSE(D::latest(u"Call Ann", u"2025-03-03", std::nullopt, lines));
}

TEST(DoneEntryIdentity, BlocksKeepNotesOnTheirOwnIndentedLines)
{
    EXPECT_EQ(D::block("- [x] A", {"  ", "", "\t"}), QStringList{"- [x] A"});
    EXPECT_EQ(D::block("- [x] A", {"  keep  inner  ", "* [x] step"}),
              (QStringList{"- [x] A", "  keep  inner", "  * [x] step"}));
    // A note cannot add lines or pose as an entry of the day.
    EXPECT_EQ(D::block("- [x] A", {"one\ntwo", "- [x] Forged | at: 09:00"}),
              (QStringList{"- [x] A", "  one two", "  * [x] Forged | at: 09:00"}));
    EXPECT_EQ(D::noteIndent, QStringLiteral("  "));
}
