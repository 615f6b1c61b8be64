#include "ScreenFixture.h"

#include "ui/coworker/CollabTaskHandoff.h"
#include "ui/task/TaskCardView.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

using CollabTaskHandoffTest = ScreenFixture;

// A task card hands its task to a linked co-worker: chosen twice while the first send is out, the
// task goes once and leaves todos.md once; it carries its note as the hand-off's context.
TEST_F(CollabTaskHandoffTest, TheCardsHandOffGoesOnceAndLeavesTheListOnce)
{
    ASSERT_TRUE(writeFile(store->schedulerDir() + "/todos.md",
                          "- [ ] Draft memo | project: Atlas\n  CONTEXT: the summary first\n- [ ] Standup notes\n"));
    store->recompute();
    coworkers.link("u-ada", "u-ben");
    CollabTaskHandoff handoff(ada());
    ASSERT_EQ(handoff.peers(), (QList<HandoffPeer>{{"u-ben", QString("Ben")}}));

    QWidget host;
    ViewEnvironment::install(&host);
    TaskServices::put(&host, TaskServices{&handoff, home.path() + "/ada"});
    auto* card = new TaskCardView(*store, store->admittedTodos().first(), false, &host);
    service.setFault("POST", "/v1/peers/<id>/handoffs", FakeFault::delayed(200, 1));
    card->handOff(0);
    card->handOff(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ada().outbox().isEmpty(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store->admittedTodos().size() == 1; }, 10000));
    QTest::qWait(300);
    ASSERT_EQ(coworkers.handoffs().size(), 1);
    EXPECT_EQ(coworkers.handoffs().first().payload,
              (QJsonObject{{"title", "Draft memo"}, {"project", "Atlas"}, {"effort_minutes", 15},
                           {"note", "the summary first"}}));
    EXPECT_EQ(readFile(store->schedulerDir() + "/todos.md"), "- [ ] Standup notes\n");
}

} // namespace
