/*
 * Runs whole sync cycles against a fake service that refuses, delays or breaks requests, and
 * checks that both vaults and the service's copy end up with the same text. Devices come from the
 * shared fixture; a test edits a vault file, sets a fault, runs a cycle and compares the files
 * afterwards. A cycle that ends is not the same as one that succeeded, so the status is checked
 * separately where success matters.
 */
#include "SyncEngineFixture.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace corvantis;
using namespace corvantis::test;

namespace {

const QString kList = "# Todos\n\n- [ ] Plan week | effort: 30m\n- [ ] Pay rent\n";

QHash<QString, QString> smallVault()
{
    return {{"todos.md", kList}, {"memory.md", "# Memory\n\n## Settings\ndaily_capacity: 4h\n"},
            {"done.md", "# Done\n\n## 2026-03-09\n- [x] Sent invoice | at: 16:00\n"}};
}

} // namespace

TEST_F(SyncEngineTest, AGzipFrameTheServiceRefusesIsSentOnceMorePlain)
{
    sync.setRefusesGzip(true);
    // Sixty lines of about 60 bytes make a body of roughly 3.6 kB, which the first push is
    // expected to send compressed.
    QString big = "# Todos\n\n";
    for (int i = 0; i < 60; ++i)
        big += QString("- [ ] Task number %1 with a title long enough | effort: 15m\n").arg(i);
    auto a = device({{"todos.md", big}});
    ASSERT_TRUE(a->cycle());
    EXPECT_EQ(server("todos.md"), big);
    const auto puts = service.requests("PUT", "/v1/sync/todos.md");
    ASSERT_EQ(puts.size(), 2);
    EXPECT_EQ(puts.at(0).header("Content-Encoding"), "gzip");
    // The first ten bytes are compared exactly, so a frame header that changed from run to run
    // would fail here.
    EXPECT_TRUE(puts.at(0).rawBody.startsWith(QByteArray::fromHex("1f8b08000000000000ff")));
    EXPECT_TRUE(puts.at(1).header("Content-Encoding").isEmpty());
    EXPECT_EQ(puts.at(1).json().object().value("content").toString(), big);
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::ok);
}

TEST_F(SyncEngineTest, AConflictingPushIsMergedInTheSameTurn)
{
    auto a = device(smallVault());
    ASSERT_TRUE(a->cycle());
    a->put("todos.md", kList + "- [ ] From here\n");
    // Another computer pushes between this one's list and its push.
    service.setFault("GET", "/v1/sync", FakeFault::delayed(200, 1));
    const int before = a->ended;
    a->engine->kick();
    spinUntil([&] { return !service.requests("GET", "/v1/sync").isEmpty(); });
    sync.setDocument("u1", "todos.md", kList + "- [ ] From there\n");
    // The checks below run as soon as the first cycle after the kick ends, so the merge can't lean
    // on a later cycle to bring in the other line.
    ASSERT_TRUE(spinUntil([&] { return a->ended > before; }));
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::ok);
    EXPECT_EQ(a->get("todos.md"), server("todos.md"));
    EXPECT_TRUE(server("todos.md").contains("From here"));
    EXPECT_TRUE(server("todos.md").contains("From there"));
}

TEST_F(SyncEngineTest, KicksCollapse)
{
    auto a = device(smallVault());
    ASSERT_TRUE(a->cycle());
    const int before = a->ended;
    a->engine->kickSoon();
    a->engine->kickSoon();
    a->engine->kickSoon();
    ASSERT_TRUE(spinUntil([&] { return a->ended == before + 1; }));
    // The condition is never true, so this is a plain 300 ms wait that keeps events running. It is
    // much longer than the fixture's 50 ms debounce, which gives a surplus cycle time to show
    // itself.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(a->ended, before + 1);

    // Kicks during a running cycle give exactly one more cycle after it.
    service.setFault("GET", "/v1/sync", FakeFault::delayed(300, 1));
    a->engine->kick();
    // The later kicks must land while the cycle is in progress; the delayed list reply holds it
    // open for them.
    spinUntil([&] { return a->engine->syncing(); });
    a->engine->kick();
    a->engine->kickSoon();
    a->engine->kick();
    // One cycle came from the first three kicks, one is the cycle held open, and one follows for
    // the three kicks made during it: before + 3.
    ASSERT_TRUE(spinUntil([&] { return a->ended == before + 3; }));
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(a->ended, before + 3);
}

// Every fault the service can show, on every sync route, leaves both vaults whole; once the
// faults stop, the next clean cycles converge with both sides' additions.
TEST_F(SyncEngineTest, EveryFaultLeavesTheVaultsWholeAndTheNextCleanCyclesConverge)
{
    sync.setManifestsEnabled(true);
    // Five routes times five faults give 25 rounds. The rounds share the same two vaults, so each
    // starts from the text the previous one settled on.
    const QList<std::pair<QByteArray, QString>> routes{
        {"GET", "/v1/sync"}, {"PUT", "/v1/sync/<name>"}, {"GET", "/v1/me"},
        {"GET", "/v1/manifests/<scope>"}, {"PUT", "/v1/manifests/<scope>"}};
    const QList<std::pair<QString, FakeFault>> faults{{"500", FakeFault::failWith(500)},
                                                      {"422", FakeFault::failWith(422)},
                                                      {"409 without body", FakeFault::failWith(409)},
                                                      {"malformed", FakeFault::malformed()},
                                                      {"dropped", FakeFault::dropped()}};
    auto a = device(smallVault());
    auto b = device();
    ASSERT_TRUE(a->cycle());
    // B starts without files of its own, so this cycle, run after A's push, is where it takes A's
    // documents.
    ASSERT_TRUE(b->cycle());
    int n = 0;
    for (const auto& [method, route] : routes) {
        for (const auto& [label, fault] : faults) {
            SCOPED_TRACE((method + " " + route + " " + label).toStdString());
            ++n;
            // The line break is part of the searched text. Without it a search for A1 would also
            // be satisfied by A10.
            const QString fromA = QString("- [ ] A%1\n").arg(n), fromB = QString("- [ ] B%1\n").arg(n);
            const QString beforeA = a->get("todos.md") + fromA, beforeB = b->get("todos.md") + fromB;
            a->put("todos.md", beforeA);
            b->put("todos.md", beforeB);
            service.setFault(method, route, fault);
            // cycle() reports that a cycle ended, not that it went well, so these assertions hold
            // under a fault too.
            ASSERT_TRUE(a->cycle());
            ASSERT_TRUE(b->cycle());
            service.clearFaults();
            // Whole: each vault holds its own text or a merge that kept its own addition.
            EXPECT_TRUE(a->get("todos.md").contains(fromA));
            EXPECT_TRUE(b->get("todos.md").contains(fromB));
            // One round may not be enough: A cycles before B, so an addition B pushes in this
            // round reaches A in the next one.
            for (int i = 0; i < 3; ++i) {
                ASSERT_TRUE(a->cycle());
                ASSERT_TRUE(b->cycle());
            }
            EXPECT_EQ(a->get("todos.md"), server("todos.md"));
            EXPECT_EQ(b->get("todos.md"), server("todos.md"));
            EXPECT_TRUE(server("todos.md").contains(fromA));
            EXPECT_TRUE(server("todos.md").contains(fromB));
            EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::ok);
        }
    }
}

TEST_F(SyncEngineTest, BothComputersKeepTheSameBlockIds)
{
    sync.setManifestsEnabled(true);
    auto a = device(smallVault());
    ASSERT_TRUE(a->cycle());
    auto b = device();
    ASSERT_TRUE(b->cycle());
    ASSERT_TRUE(b->cycle());
    ASSERT_TRUE(sync.manifest("u:u1"));
    const auto idsA = a->bridge->identityFile("todos.md", a->get("todos.md"), 1);
    const auto idsB = b->bridge->identityFile("todos.md", b->get("todos.md"), 1);
    ASSERT_TRUE(idsA && idsB);
    EXPECT_EQ(idsA->ids, idsB->ids);
    // A rename on one computer and a tick on the other meet as one task by id.
    a->put("todos.md", QString(kList).replace("Plan week", "Plan the week"));
    b->put("todos.md", QString(kList).replace("- [ ] Pay rent", "- [x] Pay rent"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(a->cycle());
        ASSERT_TRUE(b->cycle());
    }
    // The whole text is compared, so a merge that kept both the old and the new wording of a task
    // would fail. Without shared ids such a rename can leave two lines.
    EXPECT_EQ(server("todos.md"), "# Todos\n\n- [ ] Plan the week | effort: 30m\n- [x] Pay rent\n");
    EXPECT_EQ(a->get("todos.md"), server("todos.md"));
    EXPECT_EQ(b->get("todos.md"), server("todos.md"));
}
