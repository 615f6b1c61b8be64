/*
 * Pins down which lines of a task's notes count as steps, how they are counted and re-marked, and
 * how notes are kept from reading as task lines. parse judges one line, steps and progress work
 * over a whole list, and setting changes the mark inside a line. defang turns the dash before a
 * box into a star, and writable splits notes into single lines and applies that to them.
 */
#include "records/TaskSteps.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(TaskSteps, ReadsSteps)
{
    using P = TaskSteps::Parsed;
    EXPECT_EQ(TaskSteps::parse(u"  * [x]    Buy milk  "), (P{true, "Buy milk"}));
    EXPECT_EQ(TaskSteps::parse(u"\t* [X] a"), (P{true, "a"}));
    EXPECT_EQ(TaskSteps::parse(u"* [ ] a b"), (P{false, "a b"}));
    // The star and the box each need one space after them, the box a space, x or X, and the text
    // may not be blank.
    for (const char* no : {"* [ ] ", "* [ ]    ", "* [?] a", "* [-] a", "* [] a", "*  [ ] a", "* [ ]a", "- [ ] a", "a"})
        EXPECT_FALSE(TaskSteps::parse(QString::fromLatin1(no))) << no;

    const QStringList notes = {"plain", "* [ ] open", "more", "* [X] done"};
    // The number is the index among all notes, so "done" is 3, not 1.
    EXPECT_EQ(TaskSteps::steps(notes), (QList<TaskStep>{{1, "open", false}, {3, "done", true}}));
    EXPECT_EQ(TaskSteps::progress(notes), (TaskSteps::Progress{1, 2}));
    // No steps means no progress at all, not 0 of 0.
    EXPECT_FALSE(TaskSteps::progress({"plain", "text"}));
    EXPECT_FALSE(TaskSteps::progress({}));
}

TEST(TaskSteps, SettingKeepsEverythingButTheMark)
{
    EXPECT_EQ(TaskSteps::setting(u"  * [ ] open  ", true), QStringLiteral("  * [x] open  "));
    EXPECT_EQ(TaskSteps::setting(u"\t* [X] done", false), QStringLiteral("\t* [ ] done"));
    // X already counts as checked, so the line isn't normalised to x.
    EXPECT_EQ(TaskSteps::setting(u"* [X] done", true), QStringLiteral("* [X] done"));
    EXPECT_FALSE(TaskSteps::setting(u"plain", true));
}

TEST(TaskSteps, NotesNeverReadAsTaskLines)
{
    struct Case {
        const char* line;
        const char* safe;
    };
    const Case cases[] = {
        {"- [ ] a", "* [ ] a"},   {"- [x] a", "* [x] a"},     {"- [X] a", "* [X] a"},
        {"\t- [?] a", "\t* [?] a"}, {"  - [ ] a", "  * [ ] a"}, {"- [ ]a", "- [ ]a"},
        {"-- [ ] a", "-- [ ] a"}, {"- item", "- item"},        {"* [ ] a", "* [ ] a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskSteps::defang(QString::fromLatin1(c.line)), QString::fromLatin1(c.safe)) << c.line;
    EXPECT_FALSE(TaskSteps::parse(u"* [?] a"));

    EXPECT_EQ(TaskSteps::writable({"one\r\ntwo\rthree"}), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(TaskSteps::writable({"- [ ] sneaky", "a\n\nb", ""}),
              (QStringList{"* [ ] sneaky", "a", "", "b", ""}));
    // U+2028 and U+0085 end a line too, so the box behind one starts a line and must be defanged.
    EXPECT_EQ(TaskSteps::writable({QString::fromUtf16(u"x\u2028- [x] y\u0085z")}),
              (QStringList{"x", "* [x] y", "z"}));
    EXPECT_TRUE(TaskSteps::writable({}).isEmpty());
}
