/*
 * Checks that block ids, table rows and rendered documents give back exactly what went into them.
 * One table of id texts drives the first two tests: one compares ids in memory, the other sends
 * them through an in-memory SQLite table built from the schema's own statements. The row test then
 * changes one row and looks at its neighbours, so that values shared between rows cannot leak a
 * change. The last test holds the yes-or-no answer of Mirror::renders against the text that
 * Mirror::render builds from the same rows.
 */
#include "ledger/BlockID.h"
#include "ledger/BlockRow.h"
#include "ledger/HLC.h"
#include "ledger/Mirror.h"
#include "ledger/Schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// The label names the case in failure traces and also becomes the task title in the table test;
// the flag is what BlockID::compact() must answer for the text.
struct IdCase {
    const char* what;
    QString text;
    bool compact;
};

// Ids as the ledger mints them, and every near miss that must be kept as the text it is.
std::vector<IdCase> idCases()
{
    // Lower case, 36 characters, dashes at indexes 8, 13, 18 and 23. The near misses keep this
    // digit sequence and break one point of the form, so a failure points at one rule.
    const QString canonical = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
    // All zeros and all f's are expected to be compact as well, so the form of the text decides
    // and not its version or variant digits.
    return {
        {"canonical", canonical, true},
        {"all zero", QStringLiteral("00000000-0000-0000-0000-000000000000"), true},
        {"all f", QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff"), true},
        {"minted", UUIDv7::mint(1'700'000'000'000ULL), true},
        {"upper case", canonical.toUpper(), false},
        {"one upper-case digit", QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5B"), false},
        {"braces", u'{' + canonical + u'}', false},
        {"no dashes", QString(canonical).remove(u'-'), false},
        {"dash moved", QStringLiteral("0190a1b2c-3d4-7e5f-8a9b-0c1d2e3f4a5b"), false},
        {"space for a dash", QStringLiteral("0190a1b2 c3d4-7e5f-8a9b-0c1d2e3f4a5b"), false},
        {"35 characters", canonical.left(35), false},
        {"37 characters", canonical + u'0', false},
        {"not hex", QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5g"), false},
        {"full-width digit", QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5\uFF10"), false},
        {"derived", QStringLiteral("done:## 2026-03-09:1a2b3c4d"), false},
        {"legacy", QStringLiteral("id"), false},
        {"empty", QStringLiteral(""), false},
        {"null", QString(), false},
    };
}

} // namespace

// Goes through the whole table twice over: each id must give its text back unchanged, and two ids
// must be equal exactly when their texts are.
TEST(BlockID, KeepsEveryIdAsItWasGiven)
{
    // Built once, because idCases() mints a new id on each call. Both loops read this one list, so
    // a case is also compared with itself.
    const std::vector<IdCase> cases = idCases();
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.what);
        const BlockID id(c.text);
        EXPECT_EQ(id.compact(), c.compact);
        EXPECT_EQ(id.text(), c.text);
        // Qt treats a null and an empty QString as equal, so the comparison above would pass if
        // one came back as the other; isNull() tells them apart.
        EXPECT_EQ(id.text().isNull(), c.text.isNull());
        EXPECT_EQ(QString(id), c.text);
        EXPECT_TRUE(id == c.text);
        EXPECT_TRUE(id == BlockID(c.text));
        // Equal exactly when the texts are: a compact id and a text one never hold the same id.
        for (const IdCase& o : cases)
            EXPECT_EQ(id == BlockID(o.text), c.text == o.text) << o.what;
    }
}

// Writes a row per id, reads the rows back in the same order and expects both the text and the
// compact form to survive.
TEST(BlockID, KeepsMintedIdsCompactThroughTheTable)
{
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    for (const QString& s : Schema::v1DDL())
        db.exec(s.toStdString());
    // Only block rows are inserted here, so a parent row that a foreign key asks for would be
    // absent and the inserts could fail.
    db.exec("PRAGMA foreign_keys = OFF");
    std::vector<BlockRow> rows;
    int ordinal = 0;
    for (const IdCase& c : idCases()) {
        if (c.text.isEmpty())
            continue; // the table wants an id
        const RawBlock b{BlockKind::task, {QStringLiteral("- [ ] ") + QString::fromUtf8(c.what)}, {}, 0};
        BlockRow r = BlockRow::make(c.text, "vault", FileKey::todos, ordinal, b, std::nullopt, "c", "u", 0);
        // make() gets the count before this increment and the position gets the one after it: the
        // first row is made with 0 and then holds 1 as position and ordinal.
        r.position = ++ordinal;
        r.ordinal = r.position; // as a row read back is numbered until Ledger::readRows counts it
        SQLite::Statement in(db, BlockRow::insertSQL);
        r.bindAll(in);
        in.exec();
        rows.push_back(r);
    }
    // Positions rise by one per inserted row, so this order is that of the vector and the
    // statement can step in pace with the loop.
    SQLite::Statement out(db, "SELECT * FROM block ORDER BY ordinal");
    for (const BlockRow& r : rows) {
        ASSERT_TRUE(out.executeStep());
        // Reads the id column without BlockRow::decode, so a compact form that reached the table
        // as anything but the full text would show here.
        SQLite::Statement text(db, "SELECT id FROM block WHERE ordinal = ?");
        text.bind(1, static_cast<int64_t>(r.position));
        ASSERT_TRUE(text.executeStep());
        EXPECT_EQ(QString::fromStdString(text.getColumn(0).getString()), r.id.text());
        const BlockRow read = BlockRow::decode(out);
        EXPECT_EQ(read, r);
        EXPECT_EQ(read.id.text(), r.id.text());
        EXPECT_EQ(read.id.compact(), r.id.compact());
    }
    EXPECT_FALSE(out.executeStep());
}

// Two rows are built from equal arguments and a third differs in id and ordinal; setters on one
// must leave the other two as they were.
TEST(BlockRow, RowsSharingValuesStayApart)
{
    const RawBlock b{BlockKind::doneEntry, {QStringLiteral("- [x] a")}, {}, 0};
    const std::optional<QString> day = QStringLiteral("## 2026-03-09");
    BlockRow a = BlockRow::make("a", "vault", FileKey::done, 0, b, day, "c", "u", 0);
    BlockRow same = BlockRow::make("a", "vault", FileKey::done, 0, b, day, "c", "u", 0);
    const BlockRow other = BlockRow::make("b", "vault", FileKey::done, 1, b, day, "c", "u", 0);
    EXPECT_EQ(a, same);

    // Each change reaches the row changed and no other row that held the same values.
    same.setDeletedHLC(QStringLiteral("t"));
    EXPECT_EQ(same.deletedHLC(), QStringLiteral("t"));
    EXPECT_EQ(a.deletedHLC(), std::nullopt);
    EXPECT_EQ(other.deletedHLC(), std::nullopt);
    EXPECT_NE(a, same);
    // Taking the deletion back makes the rows equal again, so equality goes by the values held and
    // not by what was done to a row.
    same.setDeletedHLC(std::nullopt);
    EXPECT_EQ(a, same);

    same.setDay(std::nullopt);
    same.setScopeID("elsewhere");
    same.setFileID("todos");
    EXPECT_EQ(same.day(), std::nullopt);
    EXPECT_EQ(same.scopeID(), QStringLiteral("elsewhere"));
    EXPECT_EQ(same.fileID(), QStringLiteral("todos"));
    EXPECT_EQ(a.day(), day);
    EXPECT_EQ(a.scopeID(), QStringLiteral("vault"));
    EXPECT_EQ(a.fileID(), QStringLiteral("done"));
    EXPECT_EQ(other.day(), day);
    EXPECT_FALSE(a.storedAs(same));

    // A row moved from still reads as it did (rows are moved out of vectors that are read again).
    BlockRow taken = std::move(a);
    EXPECT_EQ(a.day(), day); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.fileID(), QStringLiteral("done")); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(taken.day(), day);

    // A null text and an empty one are not taken for each other's.
    BlockRow nullDay = BlockRow::make("n", "vault", FileKey::done, 2, b, QString(), "c", "u", 0);
    BlockRow emptyDay = BlockRow::make("e", "vault", FileKey::done, 3, b, QStringLiteral(""), "c", "u", 0);
    // QString() inside the optional is a day that is set but null, which is neither nullopt nor a
    // set empty text.
    EXPECT_TRUE(nullDay.day()->isNull());
    EXPECT_FALSE(emptyDay.day()->isNull());
    emptyDay.setDay(QString());
    EXPECT_TRUE(emptyDay.day()->isNull());
    nullDay.setDeletedHLC(QStringLiteral(""));
    EXPECT_FALSE(nullDay.deletedHLC()->isNull());

    const BlockRow blank;
    EXPECT_EQ(blank.scopeID(), QString());
    EXPECT_EQ(blank.day(), std::nullopt);
    EXPECT_EQ(blank.deletedHLC(), std::nullopt);
}

// Mirror::renders must agree with comparing the rendered text, for every row set against every
// text, matching or not.
TEST(Mirror, TellsWhetherRowsRenderATextAsRenderingThemWould)
{
    auto row = [](qint64 ord, const QString& raw, bool dead = false) {
        BlockRow r;
        r.ordinal = ord;
        r.raw = raw;
        if (dead)
            r.setDeletedHLC(QStringLiteral("x"));
        return r;
    };
    // Covers no rows, a live empty row, a deleted row alone, ordinals out of order with a deleted
    // row between, a raw text ending in a line feed, equal ordinals and carriage returns.
    const std::vector<std::vector<BlockRow>> sets{
        {},
        {row(0, "", false)},
        {row(0, "a", true)},
        {row(7, "c"), row(2, "a"), row(5, "gone", true), row(3, "b")},
        {row(0, "- [ ] a\n")},
        {row(1, "y"), row(1, "x")},
        {row(0, "# T\r"), row(1, "- [ ] a\r\n  note\r"), row(2, "")},
    };
    // Several texts sit close to "a\nb\nc": a shorter start of it, one with a line feed more, one
    // with another last letter and one with a longer middle line. A check that stops early or
    // compares lengths alone would accept one of them.
    const QStringList texts{"", "\n", "a", "a\nb", "a\nb\nc", "a\nb\nc\n", "a\nb\nd", "a\nbb\nc",
                            "- [ ] a\n", "- [ ] a", "y\nx", "x\ny", "# T\r\n- [ ] a\r\n  note\r\n",
                            "# T\r\n- [ ] a\r\n  note\r", "# T\n- [ ] a\r\n  note\r\n"};
    for (size_t s = 0; s < sets.size(); ++s) {
        const QString rendered = Mirror::render(sets[s]);
        EXPECT_TRUE(Mirror::renders(sets[s], rendered)) << s;
        for (const QString& t : texts)
            EXPECT_EQ(Mirror::renders(sets[s], t), rendered == t) << s << ' ' << t.toStdString();
    }
}
