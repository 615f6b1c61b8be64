#include "store/TodoReading.h"
#include "util/Text.h"
#include "vault/TodoParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace corvantis;

namespace {

// A document with what makes carrying tasks hard: titles that repeat (their ids count the
// lines of the same identity above them), timing tokens that the identity leaves out, notes
// that end where the next line starts, proposals, and lines that are no task.
const QStringList readingDocument{
    "# Todos",
    "- [ ] Standup | effort: 15m",
    "  agenda",
    "- [x] Standup | effort: 15m",
    "- [ ] Write report | project: Web",
    "  first note",
    "  - [ ] a step",
    "",
    "- [?] Try the new tool | by: claude",
    "- [ ] Standup | effort: 15m | timer: 2026-03-10T09:00",
    "  \tindented note",
    "## Later",
    "- [ ] Pay rent | deadline: 2026-03-31",
    "- [x] Water plants | repeat: daily | defer: 2026-03-11",
    "- [ ] Standup | effort: 15m",
    "- [?] Try the new tool | by: claude",
    "- [ ] Call Ada | remind: 2026-03-10 14:00",
};

void expectFreshRead(const TodoReading& reading, const QStringList& lines)
{
    const TodoParser::Split fresh = TodoParser::parseSplit(lines);
    EXPECT_EQ(reading.open(), fresh.open);
    EXPECT_EQ(reading.done(), fresh.done);
    EXPECT_EQ(reading.proposals(), TodoParser::proposals(lines));
}

// Reads `before`, then `after`, and checks the carried lists and what the read says changed.
void expectCarried(const QStringList& before, const QStringList& after)
{
    TodoReading reading;
    reading.read(before);
    const QList<TodoItem> open = reading.open();
    const QList<TodoItem> done = reading.done();
    const QList<TodoItem> proposals = reading.proposals();
    const TodoReading::Changes changes = reading.read(after);
    expectFreshRead(reading, after);
    EXPECT_EQ(changes.open, reading.open() != open);
    EXPECT_EQ(changes.done, reading.done() != done);
    EXPECT_EQ(changes.proposals, reading.proposals() != proposals);
}

TEST(TodoReading, EditsAreCarriedAsAFreshReadWouldReadThem)
{
    struct Edit {
        const char* name;
        std::function<void(QStringList&)> apply;
    };
    const std::vector<Edit> edits{
        {"tick the first of repeated titles", [](QStringList& l) { l[1] = "- [x] Standup | effort: 15m | done: 2026-03-10T09:20"; }},
        {"tick a task with notes", [](QStringList& l) { l[4] = "- [x] Write report | project: Web"; }},
        {"untick a done task", [](QStringList& l) { l[3] = "- [ ] Standup | effort: 15m"; }},
        {"a repeated title added above the others", [](QStringList& l) { l.insert(1, "- [ ] Standup | effort: 15m"); }},
        {"a repeated title removed", [](QStringList& l) { l.remove(1, 2); }},
        {"a timer started (same identity)", [](QStringList& l) { l[14] = "- [ ] Standup | effort: 15m | timer: 2026-03-10T10:00"; }},
        {"a note added under a task the edit doesn't touch", [](QStringList& l) { l.insert(7, "  a new note"); }},
        {"a blank line turned into a note", [](QStringList& l) { l[7] = "  no longer blank"; }},
        {"a note line turned into a task", [](QStringList& l) { l[5] = "- [ ] first note"; }},
        {"a task line turned into a note", [](QStringList& l) { l[4] = "  Write report"; }},
        {"a proposal accepted", [](QStringList& l) { l[8] = "- [ ] Try the new tool | by: claude"; }},
        {"a proposal added", [](QStringList& l) { l.insert(2, "- [?] Try the new tool | by: codex"); }},
        {"a heading inserted", [](QStringList& l) { l.insert(4, "## Today"); }},
        {"the first line changed", [](QStringList& l) { l[0] = "- [ ] Standup | effort: 15m"; }},
        {"a note appended at the end", [](QStringList& l) { l.append("  ring her back"); }},
        {"a task appended at the end", [](QStringList& l) { l.append("- [ ] Standup | effort: 15m"); }},
        {"the last line removed", [](QStringList& l) { l.removeLast(); }},
        {"a line duplicated", [](QStringList& l) { l.insert(12, l[12]); }},
        // Repeats of a title above and below the lines read again: as many of the identity
        // arrive as leave (the tail keeps its ids), or not (the tail's count moves).
        {"a repeated title's timer restarted between its repeats", [](QStringList& l) { l[9] = "- [ ] Standup | effort: 15m | timer: 2026-03-10T11:00"; }},
        {"a repeated title ticked between its repeats", [](QStringList& l) { l[9] = "- [x] Standup | effort: 15m"; }},
        {"the task after a repeated step ticked", [](QStringList& l) { l[8] = "- [x] Try the new tool | by: claude"; }},
        {"a repeated title swapped with its neighbour", [](QStringList& l) { l.swapItemsAt(9, 12); }},
        {"a repeated title moved to the end", [](QStringList& l) { l.append(l.takeAt(1)); }},
        // Notes under a line read again that run on into the unchanged lines below.
        {"a proposal put above another task's note", [](QStringList& l) { l.insert(10, "- [?] squeezed in"); }},
        {"notes added under the last task", [](QStringList& l) { l << "  one" << "\ttwo"; }},
        {"a step added under the task before a ticked one", [](QStringList& l) {
             l.insert(7, "  - [ ] a step");
             l[9] = "- [x] Try the new tool | by: claude";
         }},
        {"everything removed", [](QStringList& l) { l.clear(); }},
        {"nothing changed", [](QStringList&) {}},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        QStringList after = readingDocument;
        edit.apply(after);
        expectCarried(readingDocument, after);
        // And back again, with the same reading carried twice.
        expectCarried(after, readingDocument);
    }
    // A repeat of a title above the change, behind blanks other than spaces and tabs, counts
    // for the ids below it as any other repeat does.
    for (const QString& blank : {QStringLiteral("\u3000"), QStringLiteral("\u00A0\t")}) {
        SCOPED_TRACE(blank.toStdString());
        QStringList before = readingDocument;
        before.insert(1, blank + "- [ ] Standup | effort: 15m");
        QStringList after = before;
        after[10] = "- [x] Standup | effort: 15m | timer: 2026-03-10T09:00";
        expectCarried(before, after);
        expectCarried(after, before);
    }
}

// Many small edits in a row on one reading, as the store's passes make them: after each the
// lists are those of a fresh read of the lines.
TEST(TodoReading, ARunOfRandomEditsStaysAFreshRead)
{
    const QStringList pool{
        "- [ ] Standup | effort: 15m", "- [x] Standup | effort: 15m", "- [ ] Standup | effort: 15m | timer: 2026-03-10T09:00",
        "- [?] Standup | effort: 15m", "- [ ] Pay rent", "- [x] Pay rent | done: 2026-03-10T10:00", "  a note",
        "  - [ ] a step", "", "## Heading", "- [ ] Pay rent | remind: 2026-03-10 14:00", "\t- [x] indented task",
        "- [ ] Standup | effort: 15m | remove: claude",
    };
    std::mt19937 random(20260310);
    const auto pick = [&](qsizetype n) { return qsizetype(random() % quint32(n)); };
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines.append(pool[pick(pool.size())]);
    TodoReading reading;
    reading.read(lines);
    for (int round = 0; round < 300; ++round) {
        QStringList previous = lines;
        const QList<TodoItem> open = reading.open();
        for (int edits = 1 + int(pick(3)); edits > 0; --edits) {
            switch (pick(3)) {
            case 0:
                lines.insert(pick(lines.size() + 1), pool[pick(pool.size())]);
                break;
            case 1:
                if (!lines.isEmpty())
                    lines.remove(pick(lines.size()));
                break;
            default:
                if (!lines.isEmpty())
                    lines[pick(lines.size())] = pool[pick(pool.size())];
            }
        }
        SCOPED_TRACE(round);
        const TodoReading::Changes changes = reading.read(lines);
        expectFreshRead(reading, lines);
        EXPECT_EQ(changes.open, reading.open() != open);
        if (HasFailure())
            return;
    }
}

// The lists are changed in place, but a copy someone holds keeps what it was.
TEST(TodoReading, AListHeldElsewhereKeepsItsTasks)
{
    TodoReading reading;
    reading.read(readingDocument);
    const QList<TodoItem> held = reading.open();
    QStringList after = readingDocument;
    after[1] = "- [x] Standup | effort: 15m";
    after.insert(0, "# Moved down");
    reading.read(after);
    EXPECT_EQ(held, TodoParser::parseSplit(readingDocument).open);
    expectFreshRead(reading, after);
}

TEST(TodoReading, SplitLinesSharingBreaksLinesAsSplitLinesDoes)
{
    const QStringList known{"- [ ] a", "  note", "- [ ] b", ""};
    const QString texts[] = {
        "- [ ] a\n  note\n- [ ] b\n",     // the same lines: the known list itself
        "- [ ] a\r\n  note\r\n- [ ] b\r\n", // CR LF is one break
        "- [ ] a\n  note\n- [x] b\n",     // one line changed
        "x\n- [ ] a\n  note\n- [ ] b\n",  // one line added at the top
        "- [ ] a\u2028  note\r- [ ] b\x0b", // every kind of break
        "",
        "- [ ] a",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(splitLinesSharing(text, known), Text::splitLines(text));
    }
    // Breaks of every kind at every place in a run of characters, among letters beyond ASCII
    // and the characters next to the break ranges.
    const QString breaks = QStringLiteral("\n\r\x0b\x0c\u0085\u2028\u2029");
    const QString fill = QStringLiteral("abcdefgh\u00e4\u0084\u000e\u0086\u2027ijklmnopq");
    for (qsizetype at = 0; at <= fill.size(); ++at) {
        for (const QChar br : breaks) {
            const QString text = fill.left(at) + br + fill.mid(at) + QStringLiteral("\r\n") + fill;
            SCOPED_TRACE(at);
            EXPECT_EQ(splitLinesSharing(text, known), Text::splitLines(text));
        }
    }
    const QStringList same = splitLinesSharing(texts[0], known);
    EXPECT_EQ(same.constData(), known.constData());
}

} // namespace
