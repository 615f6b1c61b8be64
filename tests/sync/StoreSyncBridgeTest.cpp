#include "SyncEngineFixture.h"

#include "sync/TodoMerge.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

const QString kTasks = "# Todos\n\n- [ ] One\n- [ ] Two\n";

} // namespace

TEST_F(SyncEngineTest, AnArrivalIsWrittenOnlyOverTheTextItWasDecidedOn)
{
    auto d = device({{"todos.md", kTasks}});
    StoreSyncBridge& bridge = *d->bridge;
    Ledger& ledger = *d->store->ledger();

    // Missing document: created when nothing was expected, refused otherwise.
    EXPECT_TRUE(bridge.adoptRemote("learned.md", "# Learned\n", "", std::nullopt));
    EXPECT_EQ(d->get("learned.md"), "# Learned\n");
    EXPECT_FALSE(bridge.adoptRemote("briefing.md", "new\n", "old\n", std::nullopt));
    EXPECT_EQ(d->store->vaultNotice(), StoreSyncBridge::arrivalNotice());
    EXPECT_EQ(ledger.count(MetaKey::remoteRefused), 1);

    // Changed under the arrival: nothing written, counted again.
    EXPECT_FALSE(bridge.adoptRemote("todos.md", kTasks + "- [ ] Three\n", kTasks + "x", std::nullopt));
    EXPECT_EQ(d->get("todos.md"), kTasks);
    EXPECT_EQ(ledger.count(MetaKey::remoteRefused), 2);

    // Blocks the new text does not render back into: refused as an unsafe merge.
    const QString merged = kTasks + "- [ ] Three\n";
    auto blocks = TodoMerge::cut(merged).blocks;
    std::swap(blocks[0], blocks[1]);
    EXPECT_FALSE(bridge.adoptRemote("todos.md", merged, kTasks, blocks));
    EXPECT_EQ(ledger.count(MetaKey::mergeRefused), 1);
    EXPECT_EQ(d->get("todos.md"), kTasks);

    EXPECT_TRUE(bridge.adoptRemote("todos.md", merged, kTasks, TodoMerge::cut(merged).blocks));
    EXPECT_EQ(d->get("todos.md"), merged);
    // The index follows the adopted text, so identities can be answered for it.
    const auto file = bridge.identityFile("todos.md", merged, 4);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->ids.size(), 3u);
    EXPECT_EQ(file->docRev, 4);
    EXPECT_FALSE(bridge.identityFile("todos.md", kTasks, 4)); // not what the file holds
    EXPECT_FALSE(bridge.identityFile("memory.md", d->get("memory.md"), 4));
}

// A cloud placeholder beside a document, even a link that leads nowhere, says the document is
// not settled: a cycle leaves it out and an arrival is not written in its place.
TEST_F(SyncEngineTest, ADocumentBesideAPlaceholderIsNeitherSyncedNorReplaced)
{
    auto d = device({{"todos.md", kTasks}, {"ideas.md", "# Ideas\n\n## Garden\nraised beds\n"}});
    ASSERT_TRUE(QFile::link(d->vault("nowhere"), d->vault(".ideas.md.icloud")));
    ASSERT_TRUE(QFile::link(d->vault("nowhere"), d->vault(".learned.md.icloud")));
    ASSERT_TRUE(d->cycle());
    EXPECT_EQ(server("todos.md"), kTasks);
    EXPECT_EQ(server("ideas.md"), QString()) << "not pushed while its placeholder stands";

    const auto refused = d->store->ledger()->count(MetaKey::remoteRefused);
    EXPECT_FALSE(d->bridge->adoptRemote("learned.md", "# Learned\n", "", std::nullopt));
    EXPECT_FALSE(QFileInfo::exists(d->vault("learned.md")));
    EXPECT_FALSE(QFileInfo::exists(d->vault("nowhere")));
    EXPECT_EQ(d->store->ledger()->count(MetaKey::remoteRefused), refused + 1);

    ASSERT_TRUE(QFile::remove(d->vault(".ideas.md.icloud")));
    ASSERT_TRUE(d->cycle());
    EXPECT_EQ(server("ideas.md"), "# Ideas\n\n## Garden\nraised beds\n");
}

TEST_F(SyncEngineTest, TheServersIdentitiesAreTakenOnlyWhenTheyDescribeTheText)
{
    auto d = device({{"todos.md", kTasks}});
    StoreSyncBridge& bridge = *d->bridge;
    IdentityManifest::File remote;
    remote.path = "todos.md";
    remote.docRev = 3;
    for (const auto& b : TodoMerge::cut(kTasks).blocks)
        remote.ids.push_back({"srv-" + b.lines.first().mid(6), IdentityManifest::fingerprint(b)});
    EXPECT_FALSE(bridge.acceptIdentity("todos.md", kTasks, remote, 4)); // another revision
    EXPECT_EQ(d->store->ledger()->count(MetaKey::manifestSkew), 1);
    const auto ids = bridge.acceptIdentity("todos.md", kTasks, remote, 3);
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (QStringList{"srv-One", "srv-Two"}));
    const auto file = bridge.identityFile("todos.md", kTasks, 3);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->ids, remote.ids);
}
