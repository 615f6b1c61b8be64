#include "vault/TodoParser.h"

#include "util/DateText.h"
#include "records/TaskTimer.h"
#include "util/Text.h"

#include <gtest/gtest.h>
#include <functional>
#include <limits>

using namespace corvantis;

namespace {

// Reads through parseAll so that done lines work as well as open ones. A wrong count is reported
// without stopping the test, and value(0) then gives a default item for an empty list instead of
// reading out of bounds.
TodoItem one(const QString& line)
{
    const auto items = TodoParser::parseAll({line});
    EXPECT_EQ(items.size(), 1) << line.toStdString();
    return items.value(0);
}

// A QDateTime made from a date and a time alone is in local time. The time tokens name no zone and
// are expected to be read the same way.
QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

} // namespace

TEST(TodoParser, StableIdMatchesTheWorkedExample)
{
    // The key is a bar, the task line, "##" and a number that is 0 for the first line with that
    // text. The fixed id guards stored ids: changing the key's layout or the hash would give
    // existing tasks new ones.
    EXPECT_EQ(TodoParser::stableId(u"|- [ ] abc##0"), QUuid("F4A621A8-A867-A8DC-0250-4C811E06AADC"));
    EXPECT_EQ(TodoParser::parse({"- [ ] abc"}).value(0).id, QUuid("F4A621A8-A867-A8DC-0250-4C811E06AADC"));
}

TEST(TodoParser, WhatIsATaskLine)
{
    struct Case {
        QString line;
        bool task;
    };
    // A task needs one of the three markers in lower case, a blank right after it and some text. A
    // tab does not replace that blank. Proposals count here although parse and parseAll leave them
    // out.
    const Case cases[] = {
        {"- [ ] A", true},
        {"  - [ ] Indented", true},
        {"- [x] Done", true},
        {"- [?] Proposed", true},
        {"- [X] Caps", false},
        {"- [ ]", false},
        {"- [ ] ", false},
        {"* [ ] step", false},
        {"- [ ]\tTitle", false},
        {"# Heading", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TodoParser::isTaskLine(c.line), c.task) << c.line.toStdString();
    EXPECT_EQ(TodoParser::parse({"  - [ ] Indented"}).value(0).title, "Indented");
}

TEST(TodoParser, ReadsTitleAndTokens)
{
    // Hours and minutes add up: 1h 30m is 60 + 30 = 90.
    TodoItem t = one("- [ ] Write report | effort: 1h 30m | deadline: 2025-03-01 | p: x");
    EXPECT_EQ(t.title, "Write report");
    EXPECT_EQ(t.effortMinutes, 90);
    EXPECT_TRUE(t.effortSpecified);
    EXPECT_EQ(t.deadline, QDate(2025, 3, 1));

    // The empty piece before the first bar is dropped, so x is the first piece and becomes the
    // title.
    EXPECT_EQ(one("- [ ] |x| effort: 5m").title, "x");
    EXPECT_EQ(one("- [ ] |x| effort: 5m").effortMinutes, 5);
    // The marker takes one blank, so what follows starts with the bar. The empty piece is dropped
    // and the effort text itself becomes the title.
    t = one("- [ ] | effort: 5m");
    EXPECT_EQ(t.title, "effort: 5m");
    EXPECT_FALSE(t.effortSpecified);
    // With a second blank the first piece is not empty. It is kept, trimmed to an empty title, and
    // the effort is read as a token.
    t = one("- [ ]  | effort: 5m");
    EXPECT_EQ(t.title, "");
    EXPECT_EQ(t.effortMinutes, 5);
    EXPECT_EQ(one("- [ ] A | effort:\t30m").effortMinutes, 30);
    EXPECT_EQ(one("- [ ] A | EFFORT:30m").effortMinutes, 30);
    // The key must touch its colon, otherwise the piece is not recognised.
    EXPECT_FALSE(one("- [ ] A | effort : 30m").effortSpecified);

    // An unreadable effort gives the same 15 minutes as a missing one. effortSpecified is what
    // tells the two apart.
    t = one("- [ ] A | effort: soon");
    EXPECT_EQ(t.effortMinutes, 15);
    EXPECT_TRUE(t.effortSpecified);
    t = one("- [ ] A");
    EXPECT_EQ(t.effortMinutes, 15);
    EXPECT_FALSE(t.effortSpecified);
    // The last token decides even when it is unreadable, so the earlier 5m does not survive.
    t = one("- [ ] A | effort: 5m | effort: x");
    EXPECT_EQ(t.effortMinutes, 15);
    EXPECT_TRUE(t.effortSpecified);
}

TEST(TodoParser, TokenValueTable)
{
    // Each row holds the text after the title, a test on the parsed item and a label printed when
    // that test fails.
    struct Case {
        QString tokens;
        std::function<bool(const TodoItem&)> check;
        const char* what;
    };
    // Priorities lose their p letters and are held within 1 to 3, and numbers too long for an
    // integer are clamped by sign. carried is not clamped: an overflowing number gives 0, as a
    // word does. Empty values differ by key: project and by keep an empty string, while owner,
    // remove and finished count as absent.
    const Case cases[] = {
        {"priority: P2", [](auto& t) { return t.priority == 2; }, "P2"},
        {"priority: 0", [](auto& t) { return t.priority == 1; }, "0 clamps to 1"},
        {"priority: 7", [](auto& t) { return t.priority == 3; }, "7 clamps to 3"},
        {"priority: 99999999999999999999999", [](auto& t) { return t.priority == 3; }, "huge clamps"},
        {"priority: -99999999999999999999999", [](auto& t) { return t.priority == 1; }, "huge negative clamps"},
        {"priority: pP3", [](auto& t) { return t.priority == 3; }, "every p dropped"},
        {"priority: 0000000000000000000000000000000000000002", [](auto& t) { return t.priority == 2; }, "long value"},
        {QString::fromUtf16(u"priority: \u00E92"), [](auto& t) { return !t.priority; }, "non-ASCII"},
        {"priority: high", [](auto& t) { return !t.priority; }, "word"},
        {"priority: 2 | priority: x", [](auto& t) { return !t.priority; }, "last wins"},
        {"attach: a.png; ; b.pdf ", [](auto& t) {
             // The value is split at semicolons, blank entries are dropped and the rest are
             // trimmed.
             return t.attachments() == QList<Attachment>{{"a.png"}, {"b.pdf"}};
         }, "attachments"},
        {"attach: a.png | attach:", [](auto& t) { return t.attachments().isEmpty(); }, "empty attach"},
        {"project:", [](auto& t) { return t.project == QString(""); }, "empty project"},
        {"owner:", [](auto& t) { return !t.owner(); }, "empty owner"},
        {"remove:", [](auto& t) { return !t.removalRequestedBy(); }, "empty remove"},
        {"finished:", [](auto& t) { return !t.finishedBy(); }, "empty finished"},
        {"by:", [](auto& t) { return t.addedBy() == QString(""); }, "empty by"},
        {"carried: 3", [](auto& t) { return t.carried() == 3; }, "carried"},
        {"carried: three", [](auto& t) { return t.carried() == 0; }, "carried word"},
        {"carried: 99999999999999999999", [](auto& t) { return t.carried() == 0; }, "carried overflow"},
        {"deadline: 2025-3-1x", [](auto& t) { return !t.deadline; }, "bad deadline"},
        {"defer: 2025-03-04", [](auto& t) { return t.deferUntil == QDate(2025, 3, 4); }, "defer"},
        {"kept: 2025-03-05 | started: 2025-03-06", [](auto& t) {
             return t.keptOn() == QDate(2025, 3, 5) && t.startedOn() == QDate(2025, 3, 6);
         }, "kept started"},
        {"timer: 2025-03-01 09:05", [](auto& t) { return t.timerStartedAt() == local(2025, 3, 1, 9, 5); }, "timer"},
        {"done: 2025-03-01T17:40", [](auto& t) { return t.doneAt() == local(2025, 3, 1, 17, 40); }, "done"},
        {"remind: 2025-03-02 08:00", [](auto& t) { return t.remindAt() == local(2025, 3, 2, 8, 0); }, "remind"},
        {"block: Deep", [](auto& t) { return t.block == BlockClass::deep; }, "block"},
        {"block: focus", [](auto& t) { return !t.block; }, "bad block"},
        {"spent: 45", [](auto& t) { return !t.spentMinutes(); }, "bare spent"},
        {"spent: 45m | ran: 1h", [](auto& t) { return t.spentMinutes() == 45 && t.ranMinutes() == 60; }, "spent ran"},
        {"repeat: mon,thu", [](auto& t) {
             return t.repeatRule() == RepeatRule::days({Weekday::mon, Weekday::thu});
         }, "repeat"},
        {"repeat: fortnightly", [](auto& t) { return !t.repeatRule(); }, "bad repeat"},
        {"effort: 9999999999999999m", [](auto& t) { return t.effortMinutes == 9999999999999999; }, "huge effort"},
        {"Owner: Sam | by: agent | remove: bot | finished: me", [](auto& t) {
             // Only the key ignores letter case; the value keeps its own, as Sam shows.
             return t.owner() == QString("Sam") && t.addedBy() == QString("agent")
                 && t.removalRequestedBy() == QString("bot") && t.finishedBy() == QString("me");
         }, "texts"},
    };
    for (const Case& c : cases) {
        const TodoItem t = one("- [ ] A | " + c.tokens);
        EXPECT_TRUE(c.check(t)) << c.what;
    }
}

TEST(TodoParser, UnknownTokensAreIgnored)
{
    TodoItem plain = one("- [ ] A");
    TodoItem withUnknown = one("- [ ] A | collab: 123 | nonsense");
    // The id is derived from the line's text, and the two lines differ. It is made equal here so
    // that the comparison covers the remaining fields.
    withUnknown.id = plain.id;
    EXPECT_EQ(withUnknown, plain);
}

TEST(TodoParser, ReadersTakeTheirOwnPrefixesAndNotes)
{
    // Notes need an indent of two blanks or a tab, so the line with one blank belongs to no task.
    // The empty line ends the notes of the proposal, and the indented line after it belongs to
    // nothing.
    const QStringList lines{
        "# Tasks",          // 0
        "- [ ] Open",       // 1
        "  first",          // 2
        "\t* [ ] step",     // 3
        "   ",              // 4
        "  - [ ] Nested",   // 5
        "- [x] Done",       // 6
        " one blank",       // 7
        "- [?] Proposal",   // 8
        "  why",            // 9
        "",                 // 10
        "  after empty",    // 11
    };
    const auto open = TodoParser::parse(lines);
    ASSERT_EQ(open.size(), 2);
    // The indent is stripped from each note, and the line of blanks becomes an empty note. The
    // nested task ends the run although it is indented.
    EXPECT_EQ(open[0].notes, (QStringList{"first", "* [ ] step", ""}));
    EXPECT_EQ(open[0].lineIndex, 1);
    EXPECT_EQ(open[1].title, "Nested");
    EXPECT_EQ(open[1].lineIndex, 5);
    EXPECT_TRUE(open[1].notes.isEmpty());

    const auto all = TodoParser::parseAll(lines);
    ASSERT_EQ(all.size(), 3);
    // The readers must agree on ids, so that a task found by one can be matched with the same task
    // from another.
    EXPECT_EQ(all[0].id, open[0].id);
    EXPECT_EQ(all[1].id, open[1].id);
    EXPECT_TRUE(all[2].isCompleted);
    EXPECT_TRUE(all[2].notes.isEmpty());

    // The same reading, open and done apart.
    const auto split = TodoParser::parseSplit(lines);
    EXPECT_EQ(split.open, open);
    EXPECT_EQ(split.done, QList<TodoItem>{all[2]});

    const auto proposed = TodoParser::proposals(lines);
    ASSERT_EQ(proposed.size(), 1);
    EXPECT_TRUE(proposed[0].isProposed);
    EXPECT_FALSE(proposed[0].isCompleted);
    EXPECT_EQ(proposed[0].notes, QStringList{"why"});
    // The marker is part of the key, so accepting a proposal by changing its marker gives the task
    // another id.
    EXPECT_EQ(proposed[0].id, TodoParser::stableId(u"|- [?] Proposal##0"));
}

TEST(TodoParser, IdsCountDuplicatesAndSurviveTimingTokens)
{
    const auto twins = TodoParser::parse({"- [ ] Same", "- [ ] Same"});
    ASSERT_EQ(twins.size(), 2);
    EXPECT_NE(twins[0].id, twins[1].id);
    // A lone line gets the id of the first twin. If one of two equal lines is deleted, the
    // remaining one therefore has that id, whichever was removed.
    EXPECT_EQ(TodoParser::parse({"- [ ] Same"})[0].id, twins[0].id);

    const QString base = "- [ ] A | effort: 5m";
    const QUuid id = one(base).id;
    // Timer, remind, spent, ran and remove tokens are left out of the key in either letter case,
    // and so is the indent. Starting a timer must not make the task look like a new one.
    const QString kept[] = {
        base + " | timer: 2025-03-01 09:00",
        base + " | remind: 2025-03-02 08:00",
        base + " | Spent: 20m | ran: 5m | remove: bot",
        "    " + base,
        TodoParser::setToken(base, u"remind", QString("2025-03-02 08:00")),
        TaskTimer::start(base, local(2025, 3, 1, 9, 0)),
    };
    for (const QString& line : kept)
        EXPECT_EQ(one(line).id, id) << line.toStdString();
    // Effort, marker and title are part of the key, so changing one of them gives a new id.
    const QString changed[] = {
        "- [ ] A | effort: 10m",
        "- [x] A | effort: 5m",
        TodoParser::setTitle(base, u"B"),
    };
    for (const QString& line : changed)
        EXPECT_NE(one(line).id, id) << line.toStdString();
    // The app writes an empty last piece as " | "; the id holds when a timer joins it.
    const QString emptyLast = "- [ ] A | effort: 5m | ";
    EXPECT_EQ(one(TodoParser::setToken(emptyLast, u"timer", QString("2025-03-01 09:00"))).id, one(emptyLast).id);
    // A line with tight bars gets its key rebuilt once a timing token is added.
    EXPECT_NE(one("- [ ] A|effort: 5m | timer: 2025-03-01 09:00").id, one("- [ ] A|effort: 5m").id);
    // A timing word inside the title is not a token, since it does not start a piece after a bar.
    EXPECT_EQ(TodoParser::identityKey(u"- [ ] about timer: things"), "- [ ] about timer: things");
    EXPECT_EQ(TodoParser::identityKey(u"- [ ] A | effort: 5m | Timer: x | remind: y"), "- [ ] A | effort: 5m");
}

TEST(TodoParser, MeasuredMinutes)
{
    const QDateTime now = local(2025, 3, 1, 10, 0);
    TodoItem t = one("- [ ] A | spent: 20m | timer: 2025-03-01 09:45");
    EXPECT_TRUE(t.isTiming());
    // The running timer adds 15 minutes, from 09:45 to 10:00, to the 20 already spent.
    EXPECT_EQ(t.measuredMinutes(now), 35);
    t = one("- [ ] A | spent: 20m");
    EXPECT_FALSE(t.isTiming());
    EXPECT_EQ(t.measuredMinutes(now), 20);
    // A done task is not timing even if a timer token is left on it, and without a spent token
    // there is nothing measured.
    t = one("- [x] A | timer: 2025-03-01 09:45");
    EXPECT_FALSE(t.isTiming());
    EXPECT_EQ(t.measuredMinutes(now), std::nullopt);
    // The spent value is already the largest qint64, so adding the timer's 15 minutes must stop at
    // that limit instead of overflowing.
    t = one("- [ ] A | spent: 9223372036854775807m | timer: 2025-03-01 09:45");
    EXPECT_EQ(t.measuredMinutes(now), std::numeric_limits<qint64>::max());
}

TEST(TodoParser, StableIdHashesUtf8Bytes)
{
    // An independent computation of the id to compare with. Two unsigned 64-bit values run over
    // the UTF-8 bytes and wrap on overflow, which is well defined for unsigned types.
    const auto reference = [](const QString& text) {
        quint64 a = 0xcbf29ce484222325ULL;
        quint64 b = 5381;
        for (const char c : text.toUtf8()) {
            // The cast matters for bytes above 127: where char is signed they would be added as
            // negative numbers.
            a = a * 0x100000001b3ULL + quint8(c);
            b = b * 33 + quint8(c);
        }
        // The 16 bytes are a and then b, each with its lowest byte first. Writing them out by
        // shifts keeps the id the same on machines of either byte order.
        QByteArray raw;
        for (int i = 0; i < 8; ++i)
            raw.append(char(quint8(a >> (8 * i))));
        for (int i = 0; i < 8; ++i)
            raw.append(char(quint8(b >> (8 * i))));
        return QUuid::fromRfc4122(raw);
    };
    // The texts contain characters of two, three and four UTF-8 bytes, where hashing UTF-16 units
    // would give other results. The last one has no line text between the bar and the count.
    for (const QString& text : {QString("|- [ ] Caf\u00E9 \u00FC\u00DF##0"), QString("|- [ ] \u4E2D\u6587 \u2014 x##3"),
                                QString::fromUtf8("|- [ ] rocket \xF0\x9F\x9A\x80##1"), QString("|##0")})
        EXPECT_EQ(TodoParser::stableId(text), reference(text)) << text.toStdString();
}
