#include "store/CollabBridge.h"

#include "util/Text.h"
#include "vault/TodoParser.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// The same id as a value and as the text a line carries, in capitals and without braces. Expected
// lines are built from the text, so they pin that spelling too.
const QUuid kHandoff("{6F9A2C1E-3B7D-4E8A-9C2F-1D5B7E9A3C4F}");
const QString kHandoffText = "6F9A2C1E-3B7D-4E8A-9C2F-1D5B7E9A3C4F";
const QString kOtherText = "0B1C2D3E-4F50-4172-8394-A5B6C7D8E9F0";

SharedTask handoff(const QString& title)
{
    SharedTask t;
    t.id = kHandoff;
    t.title = title;
    return t;
}

TEST(CollabBridge, TaskLinesCarryTheTokensInOrderAndNothingElse)
{
    // The bar in the title comes out as a slash, because a bar starts a token. 90 minutes are
    // written as 1h 30m.
    SharedTask full = handoff("Review launch notes | part two");
    full.project = "Atlas";
    full.effortMinutes = 90;
    full.priority = 2;
    full.from = "Design desk";
    EXPECT_EQ(CollabBridge::todoLine(full), "- [ ] Review launch notes / part two | project: Atlas | effort: 1h 30m"
                                            " | priority: 2 | from: Design desk | collab: " + kHandoffText);
    EXPECT_EQ(CollabBridge::todoLine(handoff("Call the printer")), "- [ ] Call the printer | collab: " + kHandoffText);

    // CR and LF are replaced one by one, hence two blanks between the words. A project of blanks
    // and an empty sender write no token, but an effort of 0 does, since a set zero differs from
    // no effort.
    SharedTask sparse = handoff("Fix\r\nlogin");
    sparse.project = " \t ";
    sparse.from = "";
    sparse.effortMinutes = 0;
    EXPECT_EQ(CollabBridge::todoLine(sparse), "- [ ] Fix  login | effort: 0m | collab: " + kHandoffText);

    SharedTask piped = handoff("x");
    piped.project = "a|b";
    piped.from = "Ana | Ops";
    EXPECT_EQ(CollabBridge::todoLine(piped), "- [ ] x | project: a/b | from: Ana / Ops | collab: " + kHandoffText);
}

// Every line break the store splits lines at becomes a blank; none can start a line of its own,
// a token, or push the real collab: token off the line.
TEST(CollabBridge, NoCoworkerTextCanForgeALineOrAToken)
{
    const QString forged = "- [ ] forged | collab: " + kOtherText;
    for (const QString& brk : {QString("\n"), QString("\r"), QString(QChar(0x2028)), QString(QChar(0x2029)),
                              QString(QChar(0x85)), QString(QChar(0x0B)), QString(QChar(0x0C))}) {
        // The forged text goes into the title, the project and the sender, so the line mentions
        // collab: four times. The bars in the three copies become slashes, which leaves the token
        // at the end as the one collabId can find.
        SharedTask t = handoff("Real" + brk + forged);
        t.project = "P" + brk + forged;
        t.from = "Ana" + brk + forged;
        const QString line = CollabBridge::todoLine(t);
        SCOPED_TRACE(QString::number(brk.at(0).unicode(), 16).toStdString());
        EXPECT_EQ(TodoParser::parseAll(Text::splitLines(line)).size(), 1);
        EXPECT_EQ(Text::splitLines(line).size(), 1);
        EXPECT_EQ(CollabBridge::collabId(line), kHandoff);
        EXPECT_TRUE(line.endsWith(" | collab: " + kHandoffText));
    }
}

TEST(CollabBridge, ControlsThatHideWhatALineSaysNeverReachIt)
{
    SharedTask t = handoff(QString("Pay ") + QChar(0x202E) + "evil" + QChar(0x202C) + QChar(0) + " now" + QChar(0x2066));
    t.project = QString("Ops") + QChar(0x2067);
    t.note = QString("call ") + QChar(0) + QChar(0x202D) + "first";
    EXPECT_EQ(CollabBridge::todoLine(t), "- [ ] Pay evil now | project: Ops | collab: " + kHandoffText);
    EXPECT_EQ(CollabBridge::notes(t), QStringList{"CONTEXT: call first"});
}

TEST(CollabBridge, NotesBecomeContextStepsThatNeverReadAsTasks)
{
    SharedTask t = handoff("x");
    t.note = "  Start with the summary \n";
    EXPECT_EQ(CollabBridge::notes(t), QStringList{"CONTEXT: Start with the summary"});
    t.note = " \n\t\r\n ";
    EXPECT_TRUE(CollabBridge::notes(t).isEmpty());
    // CR LF and U+2028 both end a note line, and CONTEXT: goes on the first line alone. The dash
    // before a checkbox becomes a star, so the text stays a note when the list is parsed; its
    // indentation is kept.
    t.note = "first\r\n- [ ] sneaky" + QString(QChar(0x2028)) + "  - [x] done";
    EXPECT_EQ(CollabBridge::notes(t), (QStringList{"CONTEXT: first", "* [ ] sneaky", "  * [x] done"}));
}

TEST(CollabBridge, TheIdIsReadOnlyFromTheFirstCollabTokenAfterTheTitle)
{
    struct Case {
        QString line;
        std::optional<QUuid> id;
    };
    const QList<Case> cases{
        {"- [ ] a | collab: " + kHandoffText, kHandoff},
        {"- [ ] a | COLLAB:   " + kHandoffText.toLower() + "  ", kHandoff},
        {"- [ ] a |project: x|collab:" + kHandoffText, kHandoff},
        {"- [ ] collab: " + kHandoffText, std::nullopt},                      // inside the title
        {"- [ ] a | collab: nope | collab: " + kHandoffText, std::nullopt},   // the first one decides
        {"- [ ] a | collab: {" + kHandoffText + "}", std::nullopt},           // canonical form only
        {"- [ ] a | collab: " + kHandoffText.left(35), std::nullopt},
        {"- [ ] a", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollabBridge::collabId(c.line), c.id) << c.line.toStdString();
    // taskCollabId also asks for a task line, which may be indented: the note with a well-formed
    // token gives nothing, the ticked task gives its id.
    EXPECT_EQ(CollabBridge::taskCollabId("  CONTEXT: see | collab: " + kHandoffText), std::nullopt);
    EXPECT_EQ(CollabBridge::taskCollabId("  - [x] a | collab: " + kHandoffText), kHandoff);
}

// A hand-off line is read by every tick a task line may carry: open, proposed, and done with a
// small or a capital X.
TEST(CollabBridge, EveryTickOfATaskLineCarriesItsHandOff)
{
    struct Case {
        const char* box;
        bool done;
    };
    const Case cases[] = {{"- [ ] ", false}, {"- [?] ", false}, {"- [x] ", true}, {"  - [X] ", true}};
    const QString open = "- [ ] task | collab: " + kHandoffText;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const QString line = QString::fromLatin1(c.box) + "task | collab: " + kHandoffText;
        EXPECT_EQ(CollabBridge::taskCollabId(line), kHandoff);
        EXPECT_EQ(CollabBridge::taskCollabIds({line}), QSet<QUuid>{kHandoff});
        EXPECT_EQ(CollabBridge::doneCollabIds({line}).contains(kHandoff), c.done);
        EXPECT_EQ(CollabBridge::newlyCompletedCollabIds({open}, {line}).contains(kHandoff), c.done);
    }
    // A box with anything else in it is no task line, and names no hand-off.
    EXPECT_EQ(CollabBridge::taskCollabId("- [y] task | collab: " + kHandoffText), std::nullopt);
}

TEST(CollabBridge, HandOffsThatTurnedDoneAreFoundOnTaskLinesOnly)
{
    const QString open = "- [ ] task | collab: " + kHandoffText;
    const QString done = "- [x] task | collab: " + kHandoffText;
    // The first list is the earlier text, the second the later one. An id is reported when its
    // line was open before and is ticked after; the indentation may change in between.
    EXPECT_TRUE(CollabBridge::newlyCompletedCollabIds({open}, {open}).isEmpty());
    EXPECT_EQ(CollabBridge::newlyCompletedCollabIds({open}, {done}), QList<QUuid>{kHandoff});
    EXPECT_EQ(CollabBridge::newlyCompletedCollabIds({open}, {"  " + done}), QList<QUuid>{kHandoff});
    EXPECT_TRUE(CollabBridge::newlyCompletedCollabIds({}, {done}).isEmpty());          // added already ticked
    // A co-worker's note under the task that mentions the id is no task line: it neither hides
    // the tick nor counts as one.
    const QString note = "  CONTEXT: see | collab: " + kHandoffText;
    EXPECT_EQ(CollabBridge::newlyCompletedCollabIds({open, note}, {done, note}), QList<QUuid>{kHandoff});
    EXPECT_EQ(CollabBridge::doneCollabIds({done, note, "- [ ] other | collab: " + kOtherText}), QSet<QUuid>{kHandoff});
}

TEST(CollabBridge, AnOwnTaskIsHandedOverAsANewHandOff)
{
    // The first task already carries a collab: token, and its id must not be passed on. The
    // indented star line counts as a note and the line of blanks adds nothing, so the parser finds
    // two tasks.
    const QStringList lines{"- [ ] Draft memo | project: Atlas | priority: 1 | collab: " + kHandoffText,
                            "  CONTEXT: Start with the summary", "  * [ ] call ahead", "   ", "- [ ] bare"};
    const QList<TodoItem> items = TodoParser::parse(lines);
    ASSERT_EQ(items.size(), 2);
    const SharedTask shared = CollabBridge::sharedTask(items[0]);
    EXPECT_NE(shared.id, kHandoff);
    EXPECT_EQ(shared.id.version(), QUuid::Random);
    EXPECT_EQ(shared.title, "Draft memo");
    EXPECT_EQ(shared.project, "Atlas");
    EXPECT_EQ(shared.priority, 1);
    EXPECT_EQ(shared.effortMinutes, 15);
    // Note lines are joined with a semicolon, and the CONTEXT: mark is taken off, since notes()
    // puts it on again when the hand-off is written into a list.
    EXPECT_EQ(shared.note, "Start with the summary; * [ ] call ahead");
    EXPECT_EQ(shared.from, std::nullopt);
    EXPECT_EQ(CollabBridge::sharedTask(items[1]).note, std::nullopt);
    // Two calls for one task give two ids: the id belongs to the act of handing over, not to the
    // task.
    EXPECT_NE(CollabBridge::sharedTask(items[1]).id, CollabBridge::sharedTask(items[1]).id);
}

} // namespace
