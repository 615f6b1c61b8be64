/*
 * Checks how a task read from an older copy of the lines is found in the current ones. The parser
 * supplies the task with its identity and line index, and the lookup then gets the newer lines,
 * the kinds it may match and whether it may leave the remembered line. The outcome is found with
 * an index, missing, or ambiguous when more than one task could be meant. The tests first tie the
 * lookup's identities to the parser's, since finding a moved task rests on the two agreeing.
 */
#include "store/TaskLookup.h"

#include "vault/TodoParser.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

using Outcome = TaskLookup::Result::Outcome;

// The task on line `line` of `lines` as the store's parse gives it to a screen.
TodoItem readAt(const QStringList& lines, qsizetype line)
{
    // Proposals come from a parse of their own, so both lists are needed to reach a task of
    // whatever kind.
    for (const TodoItem& t : TodoParser::parseAll(lines) + TodoParser::proposals(lines))
        if (t.lineIndex == line)
            return t;
    // ADD_FAILURE doesn't return, so a wrong line number in the table is reported and the
    // remaining cases still run with an empty task.
    ADD_FAILURE() << "no task on line " << line;
    return {};
}

TEST(TaskLookupTest, IdentitiesAreThoseTheParserGives)
{
    // Repeated lines, indented copies, differing tokens and uneven spacing around the bars are
    // where two separate computations of an identity would most easily part.
    const QList<QStringList> documents{
        {"# Todos", "- [ ] a", "- [ ] a", "  - [ ] indented twin", "- [x] a", "- [?] a | by: claude", "- [?] a | by: claude"},
        {"- [ ] call | timer: 2026-03-10 09:00", "- [ ] call", "  note", "- [ ] call | remind: 2026-03-10 10:00 | effort: 5m",
         "- [ ] call | effort: 5m", "", "text", "   - [ ] call"},
        {"- [ ] x |  | y", "- [ ] x | y", "- [ ] x|y"},
    };
    for (const QStringList& lines : documents) {
        for (const TodoItem& t : TodoParser::parseAll(lines) + TodoParser::proposals(lines))
            EXPECT_EQ(TaskLookup::idAt(lines, t.lineIndex), t.id) << lines.join('\n').toStdString() << " @" << t.lineIndex;
        // One step outside either end must give no identity instead of reading past the list.
        EXPECT_EQ(TaskLookup::idAt(lines, -1), std::nullopt);
        EXPECT_EQ(TaskLookup::idAt(lines, lines.size()), std::nullopt);
    }
    EXPECT_EQ(TaskLookup::idAt({"# Todos"}, 0), std::nullopt);
}

// A task read a moment ago, looked for again after the file changed underneath.
TEST(TaskLookupTest, TheTaskMeantOrNone)
{
    struct Case {
        const char* what;
        QStringList read;
        int line; // the task, as read on this line
        QStringList now;
        // The states the line may be in now; a line in another state doesn't count, even with the
        // same title.
        unsigned kinds;
        // When true, only the remembered line is considered, so a task that moved is missing even
        // if its text is unique.
        bool placeOnly;
        Outcome outcome;
        // -1 whenever the outcome isn't found.
        int index;
    };
    const QStringList twins{"- [ ] Call mum", "  about Sunday", "- [ ] Call mum", "  about the car"};
    const QStringList twinsBelowAgent = QStringList{"- [ ] agent's | by: claude"} + twins;
    const QStringList emailBob{"- [x] Email Bob", "- [ ] Email Bob"};
    const QList<Case> cases{
        {"in place", twins, 2, twins, TaskLookup::open, false, Outcome::found, 2},
        {"moved, alone of its text", {"- [ ] a", "- [ ] b"}, 1, {"- [ ] new", "- [ ] a", "- [ ] b"},
         TaskLookup::open, false, Outcome::found, 2},
        {"moved beside its twin: first", twins, 0, twinsBelowAgent, TaskLookup::open, false, Outcome::ambiguous, -1},
        {"moved beside its twin: second", twins, 2, twinsBelowAgent, TaskLookup::open, false, Outcome::ambiguous, -1},
        {"one of two twins gone", twins, 2, {"- [ ] Call mum", "  about the car"},
         TaskLookup::open, false, Outcome::ambiguous, -1},
        {"open one below a done one of its title", emailBob, 1, QStringList{"- [ ] new"} + emailBob,
         TaskLookup::open, false, Outcome::found, 2},
        {"timer started in place", {"- [ ] write"}, 0, {"- [ ] write | timer: 2026-03-10 09:00"},
         TaskLookup::open, false, Outcome::found, 0},
        {"tokens changed, title alone", {"- [ ] write | effort: 1h"}, 0, {"- [ ] x", "- [ ] write | effort: 2h | started: 2026-03-10"},
         TaskLookup::open, false, Outcome::found, 1},
        {"tokens changed, title twice", {"- [ ] write | effort: 1h", "- [ ] write"}, 0,
         {"- [ ] write | effort: 2h", "- [ ] write"}, TaskLookup::open, false, Outcome::ambiguous, -1},
        {"ticked off meanwhile", {"- [ ] write"}, 0, {"- [x] write"}, TaskLookup::open, false, Outcome::missing, -1},
        {"ticked off, reopening looks for done lines", {"- [x] write"}, 0, {"- [ ] x", "- [x] write"},
         TaskLookup::done, false, Outcome::found, 1},
        {"a proposal accepted meanwhile", {"- [?] idea"}, 0, {"- [ ] idea"}, TaskLookup::proposed, false, Outcome::missing, -1},
        {"a batch never searches", {"- [ ] a"}, 0, {"- [ ] new", "- [ ] a"}, TaskLookup::open, true, Outcome::missing, -1},
        {"a batch takes a line in place", {"- [ ] a", "- [ ] b"}, 1, {"- [ ] a", "- [ ] b | timer: 2026-03-10 09:00"},
         TaskLookup::open, true, Outcome::found, 1},
    };
    for (const Case& c : cases) {
        const TaskLookup::Result r = TaskLookup::find(c.now, readAt(c.read, c.line), c.kinds, c.placeOnly);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.index, c.index) << c.what;
    }
}

TEST(TaskLookupTest, ATaskWithoutIdentityIsKnownByItsTitle)
{
    // No id is set, so only the title and line index can lead to the task.
    TodoItem t;
    t.title = "same";
    t.lineIndex = 1;
    const QStringList lines{"- [x] same", "- [ ] same", "- [ ] other"};
    EXPECT_EQ(TaskLookup::find(lines, t, TaskLookup::anyKind).index, 1);
    t.lineIndex = 2;
    EXPECT_EQ(TaskLookup::find(lines, t, TaskLookup::open).index, 1);
    EXPECT_EQ(TaskLookup::find(lines, t, TaskLookup::anyKind).outcome, Outcome::ambiguous);
    EXPECT_EQ(TaskLookup::find(lines, t, TaskLookup::proposed).outcome, Outcome::missing);
}

} // namespace
