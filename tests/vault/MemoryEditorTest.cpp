/*
 * Pins how MemoryEditor rewrites the Projects and Settings sections of a memory document held as a
 * list of lines. A test builds a QStringList, calls an editing method that changes it in place,
 * and compares the whole list, so a moved, lost or extra line shows up as well as the edited one.
 * An empty last element stands for the file's closing line break. Some tests then join the lines
 * and hand them to MemoryParser or ReminderSet, to check what a reader makes of the written text.
 */
#include "vault/MemoryEditor.h"

#include "records/ReminderSet.h"
#include "util/Text.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(MemoryEditor, SetProjectCreatesFindsAndReplaces)
{
    // The line added last ends the file with a line break (the empty last line).
    QStringList lines{""};
    MemoryEditor::setProject(lines, u"Alpha", 2, std::nullopt);
    EXPECT_EQ(lines, (QStringList{"## Projects", "- Alpha | priority: 2", ""}));

    // With text above it, a new section is set off by one blank line. The list {""} before it got
    // none, because it held nothing to separate from.
    lines = {"# Memory"};
    MemoryEditor::setProject(lines, u"Alpha", 2, std::nullopt);
    EXPECT_EQ(lines, (QStringList{"# Memory", "", "## Projects", "- Alpha | priority: 2", ""}));

    // A new project goes right after the last project line, not at the end of the file, so the
    // blank line before the next heading stays where it was.
    lines = {"## Projects", "- Alpha | priority: 1", "", "## Settings", "daily_capacity: 4h"};
    MemoryEditor::setProject(lines, u"Beta", 3, std::nullopt);
    EXPECT_EQ(lines, (QStringList{"## Projects", "- Alpha | priority: 1", "- Beta | priority: 3", "", "## Settings",
                                  "daily_capacity: 4h"}));

    // The heading is found despite its indent and capitals, and the name is matched trimmed and
    // without regard to case. The line then takes the caller's spelling, " alpha " becoming
    // "alpha". Since a line was replaced and not added, no closing empty line appears.
    lines = {"  ## PROJECTS", "- Alpha | priority: 1 | colour: red"};
    MemoryEditor::setProject(lines, u" alpha ", 2, QString("2025-03-01"));
    EXPECT_EQ(lines, (QStringList{"  ## PROJECTS", "- alpha | priority: 2 | colour: red | deadline: 2025-03-01"}));

    // A name that is only spaces must not create a section or a nameless bullet, so the list stays
    // as it was.
    lines = {"# Memory"};
    MemoryEditor::setProject(lines, u"   ", 2, std::nullopt);
    EXPECT_EQ(lines, QStringList{"# Memory"});

    // "## Projects:" with a colon is not the Projects heading. Its Alpha is therefore left at
    // priority 1 and a real section is added below. Of the two empty lines at the end, one serves
    // as the separator and the file still ends with just one.
    lines = {"## Projects:", "- Alpha | priority: 1", "", ""};
    MemoryEditor::setProject(lines, u"Alpha", 2, std::nullopt);
    EXPECT_EQ(lines,
              (QStringList{"## Projects:", "- Alpha | priority: 1", "", "## Projects", "- Alpha | priority: 2", ""}));

    // In a section holding only blank lines the project goes directly under the heading, and the
    // blank lines, even the one made of spaces, are kept below it.
    lines = {"## Projects", "", "  ", "## Settings"};
    MemoryEditor::setProject(lines, u"Alpha", 2, std::nullopt);
    EXPECT_EQ(lines, (QStringList{"## Projects", "- Alpha | priority: 2", "", "  ", "## Settings"}));
}

// A project or setting line added after the file's last line leaves the file ending with one line
// break, whether or not it had one; a line added inside a section leaves the end as it was; a CR
// LF file stays CR LF.
TEST(MemoryEditor, AddedLinesEndTheFileWithOneBreak)
{
    struct Case {
        QString file;
        QString project; // after setProject "Web", priority 2
        QString setting; // after setSetting daily_capacity 4h
    };
    // The fifth file has no final break. Its project goes into a section in the middle, so the end
    // stays without one, while its setting becomes the last line and gains one.
    const Case cases[] = {
        {"# Memory\n", "# Memory\n\n## Projects\n- Web | priority: 2\n", "# Memory\n\n## Settings\ndaily_capacity: 4h\n"},
        {"# Memory", "# Memory\n\n## Projects\n- Web | priority: 2\n", "# Memory\n\n## Settings\ndaily_capacity: 4h\n"},
        {"", "## Projects\n- Web | priority: 2\n", "## Settings\ndaily_capacity: 4h\n"},
        {"## Projects\n- Home | priority: 1", "## Projects\n- Home | priority: 1\n- Web | priority: 2\n",
         "## Projects\n- Home | priority: 1\n\n## Settings\ndaily_capacity: 4h\n"},
        {"## Projects\n- Home | priority: 1\n\n## Settings\nlight: 12-17",
         "## Projects\n- Home | priority: 1\n- Web | priority: 2\n\n## Settings\nlight: 12-17",
         "## Projects\n- Home | priority: 1\n\n## Settings\nlight: 12-17\ndaily_capacity: 4h\n"},
        {"# Memory\r\n## Projects\r\n- Home | priority: 1\r\n",
         "# Memory\r\n## Projects\r\n- Home | priority: 1\r\n- Web | priority: 2\r\n",
         "# Memory\r\n## Projects\r\n- Home | priority: 1\r\n\r\n## Settings\r\ndaily_capacity: 4h\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The break is taken from the original text and passed to joinLines, since the list of
        // lines is edited without it; this is how the CR LF case gets its CR LF back.
        const QStringView lineBreak = Text::lineBreakOf(c.file);
        QStringList lines = Text::splitLines(c.file);
        MemoryEditor::setProject(lines, u"Web", 2, std::nullopt);
        EXPECT_EQ(Text::joinLines(lines, lineBreak), c.project);
        // Split afresh, so that the setting is added to the original file and not to the one that
        // already has the project.
        lines = Text::splitLines(c.file);
        MemoryEditor::setSetting(lines, u"daily_capacity", u"4h");
        EXPECT_EQ(Text::joinLines(lines, lineBreak), c.setting);
    }
}

// Saving a project changes its priority and deadline only: the tokens an agent or the person
// added stay where they are, and a priority left as it was is never rewritten.
TEST(MemoryEditor, SetProjectEditsOnlyPriorityAndDeadline)
{
    // Passing noPriority means "leave the priority token alone". The deadline has no such value:
    // nullopt takes an existing deadline out.
    const qint64 keep = ProjectInfo::noPriority;
    struct Case {
        const char* line;
        qint64 priority;
        std::optional<QString> deadline;
        const char* expected;
    };
    // A token that exists is changed in its place and a missing one goes to the end, as the second
    // case shows with both. With keep, even the unreadable "priority: high" survives. Two priority
    // tokens collapse into one, so 4 and 5 become a single 1.
    const Case cases[] = {
        {"- Web | priority: 3 | colour: teal | owner: sam", 1, std::nullopt, "- Web | priority: 1 | colour: teal | owner: sam"},
        {"- Web | deadline: 2026-01-02 | colour: teal", 2, QString("2026-05-01"),
         "- Web | deadline: 2026-05-01 | colour: teal | priority: 2"},
        {"- Web | priority: 3 | deadline: 2026-01-02 | tags: a", 3, std::nullopt, "- Web | priority: 3 | tags: a"},
        {"- Web | priority: high | colour: teal", keep, QString("2026-05-01"),
         "- Web | priority: high | colour: teal | deadline: 2026-05-01"},
        {"- Web | colour: teal", keep, std::nullopt, "- Web | colour: teal"},
        {"- Web", keep, std::nullopt, "- Web"},
        {"- Web | priority: 4 | priority: 5", 1, std::nullopt, "- Web | priority: 1"},
    };
    for (const Case& c : cases) {
        QStringList lines{"## Projects", QString::fromUtf8(c.line), "- Home | priority: 2"};
        MemoryEditor::setProject(lines, u"web", c.priority, c.deadline);
        // The lookup name is "web", which finds "Web" and then replaces its spelling, so the
        // expected text is adjusted to match. The Home line checks that the neighbouring project
        // is untouched.
        EXPECT_EQ(lines, (QStringList{"## Projects", QString::fromUtf8(c.expected).replace("- Web", "- web"),
                                      "- Home | priority: 2"}))
            << c.line;
    }
    // A new project saved with keep gets no priority token at all, and reading it back gives
    // noPriority again.
    QStringList fresh{"## Projects"};
    MemoryEditor::setProject(fresh, u"Garden", keep, std::nullopt);
    EXPECT_EQ(fresh, (QStringList{"## Projects", "- Garden", ""}));
    EXPECT_EQ(MemoryParser::parse(Text::joinLines(fresh)).projects.value(0).priority, keep);
}

TEST(MemoryEditor, OutsideNamesCannotForgeLinesOrTokens)
{
    QStringList lines{"## Projects"};
    // A bar would start a new token and a line break a new line. In the name the bar is written as
    // "/", and line breaks in both name and deadline become spaces, so everything stays on one
    // project line.
    MemoryEditor::setProject(lines, u"Evil | priority: 1\n## Settings", 3, QString("2025-01-01\ndaily_capacity: 1m"));
    EXPECT_EQ(lines, (QStringList{"## Projects", "- Evil / priority: 1 ## Settings | priority: 3 | deadline: 2025-01-01 daily_capacity: 1m", ""}));
    // The same rule is checked for a setting's value through the parser: had its line breaks
    // survived, "- Forged" would sit under a second Projects heading.
    MemoryEditor::setSetting(lines, u"daily_capacity", u"4h\n## Projects\n- Forged");
    const MemoryContext ctx = MemoryParser::parse(Text::joinLines(lines));
    EXPECT_EQ(ctx.projects.size(), 1);
    EXPECT_EQ(ctx.projects[0].priority, 3);
}

TEST(MemoryEditor, SettingsAndEnergy)
{
    // The first line with the key is replaced, whatever its capitals, and takes the caller's
    // spelling. The bulleted line and the later duplicate are left alone.
    QStringList lines{"## Settings", "Daily_Capacity: 240", "- daily_capacity: 2h", "daily_capacity: 3h"};
    MemoryEditor::setSetting(lines, u"daily_capacity", u"4h");
    EXPECT_EQ(lines, (QStringList{"## Settings", "daily_capacity: 4h", "- daily_capacity: 2h", "daily_capacity: 3h"}));

    // The existing deep_work line is changed in place, while the two missing keys are added after
    // the section's last line with text, here the "# note" line.
    lines = {"# Memory", "", "## Settings", "deep_work: 1-2", "# note", ""};
    MemoryEditor::setEnergy(lines, EnergyBlocks{9, 13, 13, 20});
    EXPECT_EQ(lines, (QStringList{"# Memory", "", "## Settings", "deep_work: 9-13", "# note", "light: 13-13",
                                  "admin: 13-20", ""}));
    const MemoryContext ctx = MemoryParser::parse(Text::joinLines(lines));
    // "light: 13-13" has no length, and the parser accepts a range only when its end is after its
    // start. The third number therefore falls back to the default 17, while 20 is read from the
    // admin line.
    EXPECT_EQ(ctx.energy, (EnergyBlocks{9, 13, 17, 20}));

    lines = {};
    MemoryEditor::setEnergy(lines, EnergyBlocks{});
    EXPECT_EQ(lines, (QStringList{"## Settings", "deep_work: 5-12", "light: 12-17", "admin: 17-22", ""}));
}

TEST(MemoryEditor, RemoveProject)
{
    QStringList lines{"## Projects", "- Alpha | priority: 1", "- Beta"};
    MemoryEditor::removeProject(lines, u"ALPHA");
    EXPECT_EQ(lines, (QStringList{"## Projects", "- Beta"}));
    // An unknown or empty name removes nothing.
    MemoryEditor::removeProject(lines, u"Gamma");
    MemoryEditor::removeProject(lines, u"");
    EXPECT_EQ(lines, (QStringList{"## Projects", "- Beta"}));
    // The bullet has the right name but no Projects heading above it, so it is not a project and
    // must stay.
    QStringList none{"# Memory", "- Beta"};
    MemoryEditor::removeProject(none, u"Beta");
    EXPECT_EQ(none, (QStringList{"# Memory", "- Beta"}));
}

TEST(MemoryEditor, ReminderDigestSettingReadsBack)
{
    QStringList lines{"# Memory", "", "## Settings", "daily_capacity: 4h"};
    // Without a reminder_digest line the digest counts as on.
    EXPECT_TRUE(ReminderSet::digestOn(lines));
    MemoryEditor::setSetting(lines, u"reminder_digest", u"off");
    // The new setting is the last line but one, because the closing empty line follows it.
    EXPECT_EQ(lines.value(lines.size() - 2), "reminder_digest: off");
    EXPECT_EQ(lines.last(), "");
    EXPECT_FALSE(ReminderSet::digestOn(lines));
    MemoryEditor::setSetting(lines, u"reminder_digest", u"on");
    EXPECT_TRUE(ReminderSet::digestOn(lines));
    // Four lines, the setting and the closing empty line make six; turning it on again replaced
    // the line instead of adding another.
    EXPECT_EQ(lines.size(), 6);
    // The memory reader leaves the setting alone.
    EXPECT_EQ(MemoryParser::parse(Text::joinLines(lines)).dailyCapacityMinutes, 240);
}
