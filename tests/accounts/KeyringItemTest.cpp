/*
 * Checks that KeyringItem keeps one credential correctly when adding, removing or reaching the
 * keyring fails, using an in-memory store that can be told to fail. The rig's helpers turn the
 * callback-based calls into blocking ones by running the event loop until the callback comes. A
 * restart is played by building a second KeyringItem on the same store and folder, so whatever it
 * knows of the first must come from those two. Failure settings belong to the store and carry over
 * to that second item.
 */
#include "accounts/KeyringItem.h"
#include "accounts/MemorySecretStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include "AccountPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

const QString kItem = QStringLiteral("app.corvantis.test");

struct KeyringRig {
    MemorySecretStore store;
    QTemporaryDir folder;

    // Each call builds a new object on the rig's store and folder. Declare the rig before the item
    // in a test, so that the item is destroyed before the store it points to.
    std::unique_ptr<KeyringItem> item()
    {
        auto i = std::make_unique<KeyringItem>(&store, kItem, QStringLiteral("test"), folder.path());
        // Retries come after 20 ms, so several of them fit easily into the two or three seconds
        // the tests wait.
        i->setRetryDelays({20});
        return i;
    }

    static KeyringRead load(KeyringItem& item)
    {
        std::optional<KeyringRead> read;
        item.load([&](const KeyringRead& r) { read = r; });
        // EXPECT is used because a gtest ASSERT can't appear in a function that returns a value.
        // On a timeout the test is marked failed and the caller gets a default result.
        EXPECT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 2000));
        return read.value_or(KeyringRead{});
    }

    static SecretStatus save(KeyringItem& item, const QByteArray& data)
    {
        std::optional<SecretStatus> status;
        item.save(data, [&](const SecretStatus& s) { status = s; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return status.has_value(); }, 2000));
        // Let the tidy-up after the add finish too.
        QTest::qWait(20);
        return status.value_or(SecretStatus{});
    }

    // Returns the result of the first attempt only; after a failure the retries go on in the
    // background while the event loop runs.
    static SecretStatus clear(KeyringItem& item)
    {
        std::optional<SecretStatus> status;
        item.clear([&](const SecretStatus& s) { status = s; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return status.has_value(); }, 2000));
        return status.value_or(SecretStatus{});
    }
};

TEST(KeyringItem, SavingLeavesExactlyTheNewestItem)
{
    KeyringRig rig;
    rig.store.plant(kItem, "written by something else");
    rig.store.plant(kItem, "and again");
    auto item = rig.item();
    EXPECT_EQ(KeyringRig::load(*item).status, KeyringRead::Status::found);
    ASSERT_TRUE(KeyringRig::save(*item, "first").ok());
    ASSERT_TRUE(KeyringRig::save(*item, "second").ok());
    ASSERT_EQ(rig.store.items(kItem).size(), 1);
    EXPECT_EQ(rig.store.items(kItem).first().data, QByteArray("second"));
    EXPECT_EQ(KeyringRig::load(*item).data, QByteArray("second"));
    EXPECT_FALSE(item->removalPending());
}

TEST(KeyringItem, AFailedAddKeepsTheCredentialThatWasThere)
{
    KeyringRig rig;
    auto item = rig.item();
    ASSERT_TRUE(KeyringRig::save(*item, "old").ok());
    rig.store.failAdds(1);
    // The old item can survive this only if the new one is added before the old one is removed.
    EXPECT_FALSE(KeyringRig::save(*item, "new").ok());
    const KeyringRead read = KeyringRig::load(*item);
    EXPECT_EQ(read.status, KeyringRead::Status::found);
    EXPECT_EQ(read.data, QByteArray("old"));
}

TEST(KeyringItem, AFailedRemovalIsReportedAndRetriedUntilItGoes)
{
    KeyringRig rig;
    auto item = rig.item();
    ASSERT_TRUE(KeyringRig::save(*item, "session").ok());
    QSignalSpy failed(item.get(), &KeyringItem::removalFailed);
    QSignalSpy done(item.get(), &KeyringItem::removalDone);
    // With one item stored, clear uses up the first failure and two retries the others, so the
    // fourth attempt removes it.
    rig.store.failRemoves(3);
    EXPECT_FALSE(KeyringRig::clear(*item).ok());
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(item->removalPending());
    EXPECT_EQ(rig.store.items(kItem).size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 3000));
    EXPECT_TRUE(rig.store.items(kItem).isEmpty());
    EXPECT_FALSE(item->removalPending());
    EXPECT_EQ(failed.count(), 1) << "retries go on quietly";
}

TEST(KeyringItem, AnUnfinishedRemovalOutlivesARestart)
{
    KeyringRig rig;
    {
        auto item = rig.item();
        ASSERT_TRUE(KeyringRig::save(*item, "session").ok());
        // From here on removals keep failing, through the restart below, until the count is set
        // back to 0.
        rig.store.failRemoves(-1);
        EXPECT_FALSE(KeyringRig::clear(*item).ok());
    }
    // The keyring still holds the item, but the person signed out: the next start must not
    // read it back, and goes on trying to remove it.
    auto restarted = rig.item();
    EXPECT_EQ(KeyringRig::load(*restarted).status, KeyringRead::Status::missing);
    EXPECT_EQ(rig.store.items(kItem).size(), 1);
    rig.store.failRemoves(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.store.items(kItem).isEmpty(); }, 3000));
    // The store is empty slightly before the item hears of it, so the pending flag is waited for
    // separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !restarted->removalPending(); }, 2000));
}

TEST(KeyringItem, AfterAFailedTidyUpOnlyTheNewItemIsRead)
{
    KeyringRig rig;
    // An older item whose stamp sorts after ours (a clock that was ahead when it was written).
    bool added = false;
    // With the largest possible stamp this item sorts last whatever time the new one is given, so
    // choosing by stamp alone would return the old data.
    rig.store.add(kItem, SecretItem{QStringLiteral("old"), std::numeric_limits<qint64>::max(), "old"}, {},
                  [&](const SecretStatus&) { added = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return added; }, 2000));
    {
        auto item = rig.item();
        rig.store.failRemoves(-1);
        // Saving reports success once the new item is in, even though removing the old one failed;
        // that part is left pending.
        ASSERT_TRUE(KeyringRig::save(*item, "new").ok());
        EXPECT_TRUE(item->removalPending());
    }
    auto restarted = rig.item();
    EXPECT_EQ(KeyringRig::load(*restarted).data, QByteArray("new"));
}

TEST(KeyringItem, NoKeyringReadsAsUnavailable)
{
    KeyringRig rig;
    rig.store.setUnavailable(true);
    auto item = rig.item();
    // Unavailable is kept apart from missing, so a caller can tell a keyring it can't reach from
    // one that holds nothing.
    EXPECT_EQ(KeyringRig::load(*item).status, KeyringRead::Status::unavailable);
    EXPECT_EQ(KeyringRig::save(*item, "x").code, SecretStatus::Code::unavailable);
}

} // namespace
