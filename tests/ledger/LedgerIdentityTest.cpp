#include "LedgerFixture.h"
#include "Printers.h"

#include <SQLiteCpp/Database.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class Identity : public OpenLedgerFixture {
protected:
    void SetUp() override
    {
        OpenLedgerFixture::SetUp();
        fold(FileKey::todos, "# Tasks\n- [ ] a\nfree text\n- [ ] b");
        fold(FileKey::done, "## 2024-05-01\n- [x] d");
    }

    void fold(FileKey f, const QString& text)
    {
        // ASSERT leaves only this helper: a failed fold fails the test, but the calling test runs
        // on.
        ASSERT_FALSE(ledger->fold(f, text, ledger->tick(), Op::Origin::import, false).failed);
    }

    // The optional is read without a check, so this helper is for a ledger that has not been
    // degraded, where identityRows gives nullopt.
    QStringList texts(FileKey f)
    {
        QStringList out;
        const auto rows = ledger->identityRows(f);
        for (const BlockRow& r : rows->rows)
            out << BlockText::text(r.raw);
        return out;
    }
};

} // namespace

TEST_F(Identity, ListsOwnIdsUntilAliasesAreRecorded)
{
    const auto rows = ledger->identityRows(FileKey::todos);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rows.size(), 2u); // the free-text preamble takes no part
    // A row with no alias answers with its own id.
    EXPECT_EQ(rows->ids, (QStringList{rows->rows[0].id, rows->rows[1].id}));
    EXPECT_FALSE(ledger->hasAliases(FileKey::todos));
    // The loose line under "- [ ] a" belongs to that block, so its text spans two lines.
    EXPECT_EQ(texts(FileKey::todos), (QStringList{"- [ ] a\nfree text", "- [ ] b"}));

    EXPECT_TRUE(ledger->recordAliases(FileKey::todos, texts(FileKey::todos), {"r1", "r2"}, std::nullopt));
    EXPECT_TRUE(ledger->hasAliases(FileKey::todos));
    EXPECT_EQ(ledger->identityRows(FileKey::todos)->ids, (QStringList{"r1", "r2"}));
}

TEST_F(Identity, RefusalsChangeNothingAndAreCounted)
{
    ASSERT_TRUE(ledger->recordAliases(FileKey::todos, texts(FileKey::todos), {"r1", "r2"}, std::nullopt));
    // done.md has two rows to name, the day heading and its entry. d1 has to be in use there for
    // the fourth case below.
    ASSERT_TRUE(ledger->recordAliases(FileKey::done, texts(FileKey::done), {"d1", "d2"}, std::nullopt));
    const QStringList t = texts(FileKey::todos);
    struct Case {
        QStringList texts;
        QStringList ids;
        std::optional<std::vector<qint64>> epochs;
    };
    // The refused inputs are, in order: one id twice, too few ids, a first text without its second
    // line, an id in use in the other file, a negative epoch, and too few epochs.
    const Case cases[] = {
        {t, {"x", "x"}, std::nullopt},
        {t, {"x"}, std::nullopt},
        {{"- [ ] a", "- [ ] b"}, {"x", "y"}, std::nullopt},
        {t, {"d1", "y"}, std::nullopt}, // held by a live block of done.md
        {t, {"x", "y"}, std::vector<qint64>{0, -1}},
        {t, {"x", "y"}, std::vector<qint64>{0}},
    };
    qint64 refused = 0;
    for (const Case& c : cases) {
        EXPECT_FALSE(ledger->recordAliases(FileKey::todos, c.texts, c.ids, c.epochs)) << c.ids.join(',').toStdString();
        EXPECT_EQ(ledger->count(MetaKey::aliasRefused), ++refused);
        // A refusal is all or nothing: with {"d1", "y"} the second pair has no fault of its own,
        // yet r2 stays.
        EXPECT_EQ(ledger->identityRows(FileKey::todos)->ids, (QStringList{"r1", "r2"}));
    }
}

TEST_F(Identity, EpochsOnlyRiseAndTombstonesGiveUpTheirIds)
{
    auto* db = ledger->database();
    const auto rows = ledger->identityRows(FileKey::todos)->rows;
    db->exec("UPDATE block SET state_epoch = 2 WHERE id = '" + rows[0].id.text().toStdString() + "'");
    db->exec("UPDATE block SET state_epoch = 1 WHERE id = '" + rows[1].id.text().toStdString() + "'");
    // The higher epoch wins for each row: 0 is below the stored 2 and is passed over without
    // failing the call, while 3 replaces the stored 1.
    ASSERT_TRUE(ledger->recordAliases(FileKey::todos, texts(FileKey::todos), {"r1", "r2"},
                                      std::vector<qint64>{0, 3}));
    const auto after = ledger->identityRows(FileKey::todos)->rows;
    EXPECT_EQ(after[0].stateEpoch, 2);
    EXPECT_EQ(after[1].stateEpoch, 3);

    // Tombstoning drops the alias in the same statement; clearing the tombstone does not bring it back.
    fold(FileKey::todos, "# Tasks\n- [ ] a\nfree text");
    EXPECT_EQ(db->execAndGet("SELECT COUNT(*) FROM block_alias WHERE remote_id = 'r2'").getInt(), 0);
    db->exec("UPDATE block SET deleted_hlc = NULL WHERE id = '" + rows[1].id.text().toStdString() + "'");
    EXPECT_EQ(db->execAndGet("SELECT COUNT(*) FROM block_alias WHERE remote_id = 'r2'").getInt(), 0);
    // Marks the block as deleted again, so that it counts as gone in the steps below.
    db->exec("UPDATE block SET deleted_hlc = 'x' WHERE id = '" + rows[1].id.text().toStdString() + "'");

    // An id once held by a block that is gone now can be given to another.
    fold(FileKey::todos, "# Tasks\n- [ ] a\nfree text\n- [ ] c");
    // Written by hand, because the block lost its alias when it was tombstoned. recordAliases then
    // has to take r3 away from it.
    db->exec("INSERT INTO block_alias VALUES ('" + rows[1].id.text().toStdString() + "', 'r3')");
    EXPECT_TRUE(ledger->recordAliases(FileKey::todos, texts(FileKey::todos), {"r1", "r3"}, std::nullopt));
    EXPECT_EQ(ledger->identityRows(FileKey::todos)->ids, (QStringList{"r1", "r3"}));
}

TEST_F(Identity, BindingToAnotherAccountClearsAliases)
{
    // The result tells whether a different account took over: false for the first binding and for
    // the same account again, true for another one, nullopt once the ledger is degraded.
    EXPECT_EQ(ledger->bindIdentity("acct-1"), false);
    ASSERT_TRUE(ledger->recordAliases(FileKey::todos, texts(FileKey::todos), {"r1", "r2"}, std::nullopt));
    EXPECT_EQ(ledger->bindIdentity("acct-1"), false);
    EXPECT_TRUE(ledger->hasAliases(FileKey::todos));
    EXPECT_EQ(ledger->bindIdentity("acct-2"), true);
    EXPECT_FALSE(ledger->hasAliases(FileKey::todos));
    EXPECT_EQ(ledger->meta(MetaKey::accountID), QStringLiteral("acct-2"));

    ledger->degrade(LedgerFault::of(LedgerFault::Kind::corruptedMidSession));
    EXPECT_EQ(ledger->bindIdentity("acct-3"), std::nullopt);
    EXPECT_EQ(ledger->identityRows(FileKey::todos), std::nullopt);
    // Even empty lists, which hold nothing to object to, are turned down by a degraded ledger.
    EXPECT_FALSE(ledger->recordAliases(FileKey::todos, {}, {}, std::nullopt));
}
