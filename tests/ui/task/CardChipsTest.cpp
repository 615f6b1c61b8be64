#include "ui/task/CardChips.h"
#include "ui/task/CardReadout.h"

#include "ui/design/ProjectInk.h"
#include "vault/TodoParser.h"
#include "support/AgentsPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 30));

TodoItem taskFrom(const QString& line, const QStringList& notes = {})
{
    QStringList lines{line};
    for (const QString& n : notes)
        lines << QStringLiteral("  ") + n;
    const QList<TodoItem> items = TodoParser::parseAll(lines);
    EXPECT_EQ(items.size(), 1) << line.toStdString();
    return items.value(0);
}

QStringList kinds(const QList<CardChip>& chips)
{
    static const char* names[] = {"project", "priority", "deadline", "block", "repeats", "nextDate", "remind",
                                  "steps",   "attach",   "notes",    "carried", "agent", "started"};
    QStringList out;
    for (const CardChip& c : chips)
        out << QString::fromLatin1(names[int(c.kind)]);
    return out;
}

QString lookText(const CardChip& chip)
{
    return CardChips::look(chip, kNow, ProjectPalette::hashOnly()).text;
}

} // namespace

// Which chips a task line earns, and in which order.
TEST(CardChips, OrderAndConditions)
{
    struct Case {
        QString line;
        QStringList notes;
        QStringList expected;
    };
    const Case cases[] = {
        {"- [ ] Plain", {}, {}},
        {"- [ ] All of it | project: Web | priority: 2 | deadline: 2026-03-12 | block: deep | remind: 2026-03-10 14:00 "
         "| repeat: daily | attach: attachments/abcdefgh-a.png | by: claude | carried: 3 | started: 2026-03-09",
         {"* [ ] one", "plain note"},
         {"project", "priority", "deadline", "block", "remind", "repeats", "steps", "attach", "notes", "agent", "carried",
          "started"}},
        // A reminder in the past, or on a ticked-off task, shows nothing; so does an agent's start.
        {"- [ ] Late reminder | remind: 2026-03-10 08:00", {}, {}},
        {"- [x] Done | remind: 2026-03-10 14:00 | started: 2026-03-09", {}, {}},
        // A completed repeating task says when it comes back; an open one does not.
        {"- [x] Water plants | repeat: every 3d | defer: 2026-03-13", {}, {"repeats", "nextDate"}},
        {"- [ ] Water plants | repeat: every 3d | defer: 2026-03-13", {}, {"repeats"}},
        // Steps only: no notes tag. Moved twice: no chip.
        {"- [ ] Steps | carried: 2", {"* [ ] a", "* [x] b"}, {"steps"}},
    };
    for (const Case& c : cases) {
        const TodoItem task = taskFrom(c.line, c.notes);
        EXPECT_EQ(kinds(CardChips::of(task, kNow)), c.expected) << c.line.toStdString();
    }
}

TEST(CardChips, WordsAndInks)
{
    struct Case {
        QString line;
        QStringList notes;
        CardChip::Kind kind;
        QString text;
        bool alarm;
    };
    const Case cases[] = {
        {"- [ ] a | priority: 1", {}, CardChip::Kind::priority, "P1", true},
        {"- [ ] a | priority: 3", {}, CardChip::Kind::priority, "P3", false},
        {"- [ ] a | deadline: 2026-03-09", {}, CardChip::Kind::deadline, "yest", true},
        {"- [ ] a | deadline: 2026-03-10", {}, CardChip::Kind::deadline, "today", false},
        {"- [ ] a | deadline: 2026-03-11", {}, CardChip::Kind::deadline, "tmrw", false},
        {"- [ ] a | deadline: 2026-04-02", {}, CardChip::Kind::deadline, "Apr 2", false},
        {"- [ ] a | carried: 4", {}, CardChip::Kind::carried, "moved 4\u00D7", false},
        {"- [ ] a | attach: attachments/abcdefgh-x.png", {}, CardChip::Kind::attach, "1 file", false},
        {"- [ ] a | started: 2026-03-10", {}, CardChip::Kind::started, "started today", false},
        {"- [ ] a | started: 2026-03-02", {}, CardChip::Kind::started, "started Mar 2", true},
        {"- [ ] a | repeat: mon,wed,fri", {}, CardChip::Kind::repeats, "mon wed fri", false},
        {"- [x] a | repeat: weekly | defer: 2026-03-16", {}, CardChip::Kind::nextDate, "next Mon", false},
    };
    for (const Case& c : cases) {
        const TodoItem task = taskFrom(c.line, c.notes);
        const QList<CardChip> chips = CardChips::of(task, kNow);
        const auto it = std::find_if(chips.begin(), chips.end(), [&](const CardChip& chip) { return chip.kind == c.kind; });
        ASSERT_NE(it, chips.end()) << c.line.toStdString();
        const CardChips::Look look = CardChips::look(*it, kNow, ProjectPalette::hashOnly());
        EXPECT_EQ(look.text, c.text) << c.line.toStdString();
        EXPECT_EQ(look.alarm, c.alarm) << c.line.toStdString();
    }
    // The parser keeps priorities within 1 to 3; a value from elsewhere is held there too, and
    // only exactly 1 burns.
    for (auto [priority, text, alarm] : {std::tuple{0, "P1", false}, std::tuple{7, "P3", false}}) {
        CardChip chip;
        chip.kind = CardChip::Kind::priority;
        chip.number = priority;
        const CardChips::Look look = CardChips::look(chip, kNow, ProjectPalette::hashOnly());
        EXPECT_EQ(look.text, text);
        EXPECT_EQ(look.alarm, alarm);
    }
    const TodoItem steps = taskFrom("- [ ] s", {"* [ ] a", "* [x] b", "* [x] c", "plain", "another"});
    const QList<CardChip> chips = CardChips::of(steps, kNow);
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0].number, 2);
    EXPECT_EQ(chips[0].total, 3);
    EXPECT_EQ(chips[1].number, 2); // two plain note lines
    EXPECT_EQ(lookText(chips[0]), QString()); // drawn by the step reading, not as words
}

TEST(CardChips, ReminderWords)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 30)); // a Tuesday
    struct Case {
        QDateTime at;
        QString words;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 3, 10), QTime(9, 0)), "Remind 09:00"},
        {QDateTime(QDate(2026, 3, 11), QTime(9, 0)), "Remind tomorrow 09:00"},
        {QDateTime(QDate(2026, 3, 12), QTime(9, 0)), "Remind Thu 09:00"},
        {QDateTime(QDate(2026, 3, 15), QTime(23, 59)), "Remind Sun 23:59"},
        {QDateTime(QDate(2026, 3, 16), QTime(0, 0)), "Remind Mar 16 00:00"},
        {QDateTime(QDate(2026, 4, 14), QTime(9, 0)), "Remind Apr 14 09:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardChips::remindText(c.at, now), c.words) << c.words.toStdString();
}

TEST(CardChips, MeasuredHelp)
{
    EXPECT_EQ(CardChips::measuredHelp({25, 60}, true), "Running \u2014 25m measured of 1h");
    EXPECT_EQ(CardChips::measuredHelp({80, 60}, false), "Paused \u2014 1h 20m measured, over the 1h estimate");
    EXPECT_EQ(CardChips::measuredHelp({5, std::nullopt}, true), "Running \u2014 5m measured");
}

// The reserved width of the trailing column and the running readout that fits it.
TEST(CardReadout, TrailWidthAndRunningFit)
{
    EXPECT_EQ(CardReadout::trailWidth(taskFrom("- [ ] a")), 42);
    EXPECT_EQ(CardReadout::trailWidth(taskFrom("- [x] a")), 28);
    // "1h 30m" is six glyphs of 12 points with 2.4 between them: 84 points.
    EXPECT_EQ(CardReadout::trailWidth(taskFrom("- [x] a | effort: 1h 30m")), 84);
    EXPECT_GE(CardReadout::trailWidth(taskFrom("- [ ] a | effort: 1h 30m")), 84);

    // 42 points hold three glyphs at the chip scale and four at the micro scale.
    const auto fits = [](qint64 measured) { return CardReadout::fit(MeasuredSpan{measured, std::nullopt}, 42); };
    EXPECT_EQ(fits(25).text, "25M");
    EXPECT_EQ(fits(25).scale, CardReadout::chipScale());
    EXPECT_EQ(fits(85).text, "85M"); // "1H 25M" does not fit; the minutes alone do
    EXPECT_EQ(fits(85).scale, CardReadout::chipScale());
    EXPECT_EQ(fits(125).text, "125M");
    EXPECT_EQ(fits(125).scale, CardReadout::microScale());
    EXPECT_EQ(fits(6001).text, "100H+"); // nothing fits: the last form, small
    EXPECT_EQ(fits(6001).scale, CardReadout::microScale());
    EXPECT_DOUBLE_EQ(CardReadout::dotWidth("25M", CardReadout::chipScale()), 3 * 12.0 + 2 * 2.4);

    // An open task without a written estimate and without a timer shows no readout at all.
    CardReadout none(taskFrom("- [ ] a"));
    EXPECT_EQ(none.shownText(), QString());
    EXPECT_EQ(none.sizeHint().height(), 0);
}
