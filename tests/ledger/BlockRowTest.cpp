/*
 * Checks what a block row reads out of its head line and that the row survives the way through
 * SQLite and into a rendered document. Rows are built from a single line, and the block's kind
 * decides how much is read: a task gets its effort in minutes, a done entry keeps the raw effort
 * alone, and a marker has neither state nor title. The last test uses bare rows, as rendering
 * needs just their ordinal, raw text and deletion mark.
 */
#include "ledger/BlockRow.h"
#include "ledger/Mirror.h"
#include "ledger/Schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

BlockRow task(const char* line, BlockKind kind = BlockKind::task,
              std::optional<QString> day = std::nullopt)
{
    RawBlock b{kind, {QString::fromUtf8(line)}, {}, 0};
    return BlockRow::make("id", "vault", kind == BlockKind::task ? FileKey::todos : FileKey::done,
                          0, b, day, "c", "u", 0);
}

} // namespace

TEST(BlockRow, ReadsTaskTokens)
{
    // Some tokens are normalised: "1h 30m" becomes 60 + 30 = 90 minutes beside the kept raw text,
    // "P1" becomes 1 and "Deep" becomes "deep".
    const BlockRow r =
        task("- [ ] Write report | effort: 1h 30m | priority: P1 | block: Deep | carried: 2");
    EXPECT_EQ(r.head().state, 1);
    EXPECT_EQ(r.head().title, QStringLiteral("Write report"));
    EXPECT_EQ(r.head().effortRaw, QStringLiteral("1h 30m"));
    EXPECT_EQ(r.head().effortMin, 90);
    EXPECT_TRUE(r.head().effortGiven);
    EXPECT_EQ(r.head().priority, 1);
    EXPECT_EQ(r.head().blockClass, QStringLiteral("deep"));
    EXPECT_EQ(r.head().carried, 2);
    EXPECT_EQ(r.day(), std::nullopt);

    // An effort that cannot be read as a time counts as 15 minutes but still as given, while a
    // missing token leaves the minutes unset. An unknown block class is dropped and an unreadable
    // carry count becomes 0.
    const BlockRow soon = task("- [ ] x | effort: soon | block: evening | carried: two");
    EXPECT_EQ(soon.head().effortMin, 15);
    EXPECT_TRUE(soon.head().effortGiven);
    EXPECT_EQ(soon.head().blockClass, std::nullopt);
    EXPECT_EQ(soon.head().carried, 0);
    const BlockRow bare = task("- [ ] x");
    EXPECT_EQ(bare.head().effortMin, std::nullopt);
    EXPECT_FALSE(bare.head().effortGiven);

    // With nothing before the first pipe the state is still read, but the project token is not.
    const BlockRow untitled = task("- [ ] | project: x");
    EXPECT_EQ(untitled.head().state, 1);
    EXPECT_EQ(untitled.head().project, std::nullopt);
}

// Numbers are held to 1 to 3, so "0" and "-4" give 1 and "7" gives 3. Text without a number, or
// with one too large for 64 bits, gives no priority instead of the nearest bound.
TEST(BlockRow, ClampsPriority)
{
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"p2", 2}, {"0", 1}, {"7", 3}, {"-4", 1}, {"high", std::nullopt},
        {"pp", std::nullopt}, {"1p", 1}, {"+2", 2}, {"-", std::nullopt},
        {"99999999999999999999", std::nullopt}};
    for (const auto& [text, want] : cases)
        EXPECT_EQ(BlockRow::clampedPriority(text), want) << text;
}

TEST(BlockRow, ReadsDoneBlocks)
{
    const BlockRow e = task("- [x] Ship it | effort: 45m | at: 2024-05-01T10:30",
                            BlockKind::doneEntry, QStringLiteral("## 2024-05-01"));
    EXPECT_EQ(e.head().state, 2);
    EXPECT_EQ(e.head().effortRaw, QStringLiteral("45m"));
    EXPECT_EQ(e.head().effortMin, std::nullopt);
    EXPECT_FALSE(e.head().effortGiven);
    EXPECT_EQ(e.head().at, QStringLiteral("2024-05-01T10:30"));
    EXPECT_EQ(e.day(), QStringLiteral("## 2024-05-01"));
    // A day heading is its own day: its line wins over the day passed in, leading blanks included.
    EXPECT_EQ(task("  ## 2024-05-01", BlockKind::doneDay, QStringLiteral("other")).day(),
              QStringLiteral("  ## 2024-05-01"));
    const BlockRow m = task("> closed 18:00", BlockKind::marker, QStringLiteral("## d"));
    EXPECT_EQ(m.head().state, std::nullopt);
    EXPECT_EQ(m.head().title, std::nullopt);
    EXPECT_EQ(m.day(), QStringLiteral("## d"));
}

TEST(BlockRow, EncodesAndDecodesThroughTheTable)
{
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    for (const QString& s : Schema::v1DDL())
        db.exec(s.toStdString());
    db.exec("PRAGMA foreign_keys = OFF");
    BlockRow r = task("- [ ] Write report | effort: 1h | priority: 2 | by: claude | attach: a/b");
    // Added after the row was made, so the table must keep a line break and a closing carriage
    // return that no token was read from.
    r.raw += QStringLiteral("\n  note\r");
    r.setDeletedHLC(QStringLiteral("z"));
    r.stateEpoch = 4;
    SQLite::Statement in(db, BlockRow::insertSQL);
    r.bindAll(in);
    in.exec();
    SQLite::Statement out(db, "SELECT * FROM block");
    ASSERT_TRUE(out.executeStep());
    EXPECT_EQ(BlockRow::decode(out), r);
    // Reads the columns directly, since a decode that mirrors a wrong encoding would hide it: the
    // kind is stored as a word and the flag as 1.
    SQLite::Statement raw(db, "SELECT kind, effort_given FROM block");
    ASSERT_TRUE(raw.executeStep());
    EXPECT_EQ(raw.getColumn(0).getString(), "task");
    EXPECT_EQ(raw.getColumn(1).getInt(), 1);
}

TEST(Mirror, RendersLiveRowsInOrdinalOrder)
{
    auto row = [](qint64 ord, const char* raw, bool dead = false) {
        BlockRow r;
        r.ordinal = ord;
        r.raw = QString::fromUtf8(raw);
        if (dead)
            r.setDeletedHLC(QStringLiteral("x"));
        return r;
    };
    EXPECT_EQ(Mirror::render({}), QString());
    EXPECT_EQ(Mirror::render({row(0, "a", true)}), QString());
    // Sorted by ordinal the live rows are 2, 3 and 7; the deleted row and the gaps leave no empty
    // line behind.
    EXPECT_EQ(Mirror::render({row(7, "c"), row(2, "a"), row(5, "gone", true), row(3, "b")}),
              QStringLiteral("a\nb\nc"));
    EXPECT_EQ(Mirror::render({row(0, "- [ ] a\n")}), QStringLiteral("- [ ] a\n"));
    // Rows with the same ordinal keep the order they were given in.
    EXPECT_EQ(Mirror::render({row(1, "y"), row(1, "x")}), QStringLiteral("y\nx"));
}
