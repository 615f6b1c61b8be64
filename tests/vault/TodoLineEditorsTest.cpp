/*
 * Checks the text editors for task lines by comparing whole resulting strings and lists. setToken
 * and setTitle rewrite a single line, and attachToken builds a value for setToken. append,
 * updateNotes and setStep change a list of lines in place, the last two finding the task by its
 * index in that list. Several results are read back with parse, which shows whether an edit
 * created an extra task or token. Files enter through Text::splitLines and leave through
 * Text::joinLines, and an empty last entry in the list stands for the final line break.
 */
#include "vault/TodoParser.h"

#include "util/Text.h"

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::TodoParser;

TEST(TodoLineEditors, SetTokenRemovesEveryOccurrenceAndAppends)
{
    // Keys match in either letter case, so both effort pieces go and the single new one lands at
    // the end.
    EXPECT_EQ(setToken(u"- [ ] A | Effort: 5m | effort: 10m | project: X", u"effort", QString("30m")),
              "- [ ] A | project: X | effort: 30m");
    // Passing nullopt only removes. Even with nothing to remove, the line is rewritten: the indent
    // goes and the tight bar becomes " | ".
    EXPECT_EQ(setToken(u"  - [ ] A|project: X", u"defer", std::nullopt), "- [ ] A | project: X");
    // An empty piece between two bars is kept, which is why two blanks appear there.
    EXPECT_EQ(setToken(u"- [ ] A || project: X", u"kept", QString("2025-01-01")),
              "- [ ] A |  | project: X | kept: 2025-01-01");
    EXPECT_EQ(setToken(u"- [ ] A | note: keep me | effort: 5m", u"effort", std::nullopt),
              "- [ ] A | note: keep me");
}

TEST(TodoLineEditors, OutsideValuesCannotForgeLinesOrTokens)
{
    // A raw bar in the value would start a priority token, and a raw line break would start a
    // second task. The bar becomes a slash and the break a blank.
    const QString forged = setToken(u"- [ ] A", u"project", QString("X | priority: 1\n- [ ] Injected"));
    EXPECT_EQ(forged, "- [ ] A | project: X / priority: 1 - [ ] Injected");
    EXPECT_EQ(Text::splitLines(forged).size(), 1);
    const auto items = parse({forged});
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0].priority);

    // The Unicode line separator and a lone carriage return count as breaks too.
    EXPECT_EQ(setToken(u"- [ ] A", u"owner", QString("a\u2028b\rc")), "- [ ] A | owner: a b c");
    // A key with a break or blanks around it is the same key: set twice, one token; cleared, none.
    const QString once = setToken(u"- [ ] A", u"\vowner ", QString("x"));
    EXPECT_EQ(once, "- [ ] A | owner: x");
    EXPECT_EQ(setToken(once, u"\vowner ", QString("y")), "- [ ] A | owner: y");
    EXPECT_EQ(setToken(once, u" owner", std::nullopt), "- [ ] A");
    EXPECT_EQ(setTitle(u"- [x] Old | effort: 5m", u"New | better\nidea"), "- [x] New / better idea | effort: 5m");
    EXPECT_EQ(setTitle(u"- [ ] Old", u" x\u2029y\u0085 "), "- [ ] x y");

    QStringList lines{"# T", ""};
    // Unlike a title, the appended text may carry its own tokens, so its bar stays a separator and
    // only the break is folded into a blank.
    append(lines, u"Call Sam | effort: 10m\n- [ ] second", {});
    EXPECT_EQ(lines, (QStringList{"# T", "- [ ] Call Sam | effort: 10m - [ ] second", ""}));
}

TEST(TodoLineEditors, SetTitleAndRawTitle)
{
    EXPECT_EQ(setTitle(u"## Heading", u"x"), "## Heading");
    // A title with no text (blanks and line breaks alone) keeps the task a task.
    for (QStringView empty : {u"", u" \n ", u"\u2028", u"\r\n\t"})
        EXPECT_EQ(setTitle(u"- [ ] Keep | effort: 5m", empty), "- [ ] Keep | effort: 5m");
    EXPECT_EQ(setTitle(u"  - [?] Ask|by: agent", u"Asked"), "- [?] Asked | by: agent");
    // The marker part is returned without the indent but with its trailing blank, so marker plus
    // title gives the start of the line.
    EXPECT_EQ(rawTitle(u"   - [?] Ask | by: agent"), (RawTitle{"- [?] ", "Ask"}));
    EXPECT_EQ(rawTitle(u"- [ ] | effort: 5m"), std::nullopt);
    EXPECT_EQ(rawTitle(u"- [X] A"), std::nullopt);
}

TEST(TodoLineEditors, AttachToken)
{
    // Empty names are skipped. If none remain the result is nullopt, which setToken takes as a
    // request to remove the token.
    EXPECT_EQ(attachToken({{"a.png"}, {""}, {"b.pdf"}}), QString("a.png; b.pdf"));
    EXPECT_EQ(attachToken({}), std::nullopt);
    EXPECT_EQ(attachToken({{""}}), std::nullopt);
    const auto item = parse({setToken(u"- [ ] A", u"attach", attachToken({{"a.png"}, {"b.pdf"}}))});
    EXPECT_EQ(item.value(0).attachments(), (QList<Attachment>{{"a.png"}, {"b.pdf"}}));
}

TEST(TodoLineEditors, AppendWritesNotesSafely)
{
    QStringList lines;
    // An indented "- [ ]" would still be read as a task, so a note that starts that way is written
    // with "* ". A break inside a note yields two note lines, each with its own indent.
    append(lines, u"Call Sam | effort: 10m", {"first", "- [ ] not a task", "two\r\nlines"});
    EXPECT_EQ(lines,
              (QStringList{"- [ ] Call Sam | effort: 10m", "  first", "  * [ ] not a task", "  two", "  lines", ""}));
    EXPECT_EQ(parse(lines).size(), 1);
}

// Every editor writes a file that ends with a line break: the task goes after the last line,
// never after an empty line that the final break leaves, and a file without a final break gets
// one before the task. A CR LF file stays CR LF.
TEST(TodoLineEditors, AppendGoesAfterTheLastLineAndEndsTheFile)
{
    struct Case {
        QString file;
        QString written;
    };
    const Case cases[] = {
        {"# Todos\n- [ ] a\n", "# Todos\n- [ ] a\n- [ ] b\n  note\n"},
        {"# Todos\n- [ ] a", "# Todos\n- [ ] a\n- [ ] b\n  note\n"},
        {"", "- [ ] b\n  note\n"},
        {"- [ ] a\n  a's note\n\n", "- [ ] a\n  a's note\n\n- [ ] b\n  note\n"},
        {"# Todos\r\n- [ ] a\r\n", "# Todos\r\n- [ ] a\r\n- [ ] b\r\n  note\r\n"},
        {"# Todos\r\n- [ ] a", "# Todos\r\n- [ ] a\r\n- [ ] b\r\n  note\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The split lines no longer carry their breaks, so the break style is taken from the
        // original text when joining.
        QStringList lines = Text::splitLines(c.file);
        append(lines, u"b", {"note"});
        EXPECT_EQ(Text::joinLines(lines, Text::lineBreakOf(c.file)), c.written);
        // The task keeps its notes, and the one before it keeps its own.
        const QList<TodoItem> tasks = parse(lines);
        // Stops here on an empty list, since last() requires at least one element.
        ASSERT_FALSE(tasks.isEmpty());
        EXPECT_EQ(tasks.last().title, "b");
        EXPECT_EQ(tasks.last().notes, QStringList{"note"});
    }
}

TEST(TodoLineEditors, NoteRuns)
{
    const QStringList lines{"- [ ] T", "  a", "\tb", "   ", "  - [ ] c", "- [ ] U", "", "  x"};
    // The run covers "  a", "\tb" and the blanks-only line, then ends at the indented task. An
    // empty line ends a run at once, and an index that is not a task has no run.
    EXPECT_EQ(noteLineCount(lines, 0), 3);
    EXPECT_EQ(noteLineCount(lines, 5), 0);
    EXPECT_EQ(noteLineCount(lines, 7), 0);

    QStringList edited = lines;
    updateNotes(edited, 0, {});
    EXPECT_EQ(edited, (QStringList{"- [ ] T", "  - [ ] c", "- [ ] U", "", "  x"}));
    // With the three notes of T gone, U has moved from index 5 to 2. Its new notes go before the
    // empty line, so "  x" stays outside the run.
    updateNotes(edited, 2, {"n1", "- [x] done thing\nmore"});
    EXPECT_EQ(edited, (QStringList{"- [ ] T", "  - [ ] c", "- [ ] U", "  n1", "  * [x] done thing", "  more", "", "  x"}));
    // The last task of a document without a final break: its notes end it with one.
    QStringList unended{"- [ ] T", "  old"};
    updateNotes(unended, 0, {"n"});
    EXPECT_EQ(unended, (QStringList{"- [ ] T", "  n", ""}));
    QStringList untouched = edited;
    // An index past either end of the list changes nothing.
    updateNotes(untouched, 99, {"x"});
    updateNotes(untouched, -1, {"x"});
    EXPECT_EQ(untouched, edited);
}

TEST(TodoLineEditors, SetStepFindsTheStepTheUserSaw)
{
    QStringList lines{"- [ ] T", "  * [ ] ship", "  plain", "  * [x] ship", "- [ ] U"};
    // Note 2 has the right text but is already done, so it does not match the step described. The
    // open "ship" at note 0 is ticked instead.
    EXPECT_TRUE(setStep(lines, 0, TaskStep{2, "ship", false}, true));
    EXPECT_EQ(lines[1], "  * [x] ship");
    EXPECT_EQ(lines[3], "  * [x] ship");

    lines = {"- [ ] T", "  * [ ] a", "  * [ ] b"};
    EXPECT_TRUE(setStep(lines, 0, TaskStep{1, "b", false}, true));
    EXPECT_EQ(lines, (QStringList{"- [ ] T", "  * [ ] a", "  * [x] b"}));
    const QStringList before = lines;
    EXPECT_FALSE(setStep(lines, 0, TaskStep{0, "missing", false}, true));
    EXPECT_FALSE(setStep(lines, 7, TaskStep{0, "a", false}, true));
    EXPECT_EQ(lines, before);
}

TEST(TodoLineEditors, UnreadLinesSurviveEveryEditorByteForByte)
{
    // Near misses of tasks, steps and tokens. The heading comes first and ends the notes of T, so
    // the indented prose below it is not taken for a note.
    const QStringList odd{
        "# Heading  ",
        "  prose with | bars | and: colons",
        "- [X] not a task\t",
        "*  [ ] not a step",
        "\u00A0",
        "- [ ]",
        "",
    };
    QStringList lines{"- [ ] T | effort: 5m", "  * [ ] step"};
    lines += odd;
    lines.append("- [ ] U");
    const QStringList original = lines;
    const qsizetype u = lines.size() - 1;

    QStringList doc = original;
    doc[0] = setToken(doc[0], u"defer", QString("2025-01-01"));
    doc[0] = setTitle(doc[0], u"T2");
    updateNotes(doc, 0, {"new note", "* [ ] step"});
    ASSERT_TRUE(setStep(doc, 0, TaskStep{1, "step", false}, true));
    append(doc, u"V", {"n"});
    // Looked up again because the earlier edits moved the line.
    updateNotes(doc, doc.indexOf("- [ ] U"), {"u note"});
    for (const QString& line : odd) {
        EXPECT_TRUE(doc.contains(line)) << line.toStdString();
        EXPECT_EQ(setTitle(line, u"x"), line);
    }
    // T now has two notes, so the untouched block starts at index 3.
    EXPECT_EQ(doc.mid(3, odd.size()), odd);
    EXPECT_EQ(original[u], "- [ ] U");
}

TEST(TodoLineEditors, CrLfDocumentKeepsNotesOnWriteBack)
{
    const QString file = "- [ ] A | effort: 5m\r\n  note a\r\n  * [ ] step\r\n- [ ] B\r\n  note b\r\n";
    QStringList lines = Text::splitLines(file);
    const auto before = parse(lines);
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(before[0].notes, (QStringList{"note a", "* [ ] step"}));

    lines[0] = setToken(lines[0], u"effort", QString("30m"));
    ASSERT_TRUE(setStep(lines, 0, TaskStep{1, "step", false}, true));
    // Without a second argument the lines are joined with plain line feeds, whatever the file had
    // before.
    const QString written = Text::joinLines(lines);
    EXPECT_EQ(written, "- [ ] A | effort: 30m\n  note a\n  * [x] step\n- [ ] B\n  note b\n");

    const auto after = parse(Text::splitLines(written));
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].notes, (QStringList{"note a", "* [x] step"}));
    EXPECT_EQ(after[1].notes, QStringList{"note b"});
    // B keeps its id because its own text did not change. A has a new effort, which is part of
    // what its id is made from.
    EXPECT_EQ(after[1].id, before[1].id);
}
