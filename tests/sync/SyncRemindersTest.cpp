#include "SyncEngineFixture.h"

#include "fakeservice/FakeReminders.h"
#include "reminders/ReminderDesk.h"
#include "reminders/RemindersClient.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace corvantis;
using namespace corvantis::test;

// The hand-over as the app wires it: after a cycle in which no document failed, the reminders
// desk gets the agreed revisions and the lines, and uploads the list planned from them.
TEST_F(SyncEngineTest, AnAgreedCycleHandsTheRevisionsToTheRemindersDesk)
{
    FakeReminders reminders(service);
    const QString todos = "# Todos\n\n- [ ] Pay rent | remind: 2026-03-10 10:00\n";
    auto d = device({{"todos.md", todos}, {"memory.md", "# Memory\n\n## Settings\ndaily_capacity: 4h\n"}});
    ReminderDesk::Parts parts;
    parts.api = std::make_shared<RemindersClient>(service.baseUrl(), 3000);
    parts.fired = std::make_shared<ReminderFiredStore>(d->home.path() + "/fired");
    ReminderDesk desk(parts);
    desk.configure(*d->store, d->sessions);
    d->engine->setAgreementHandler([&desk](const SyncEngine::Agreement& a, std::function<void()> finished) {
        std::optional<ReminderRevisions> revisions;
        if (a.revisions)
            revisions = ReminderRevisions{a.revisions->todos, a.revisions->memory};
        desk.syncAgreed(revisions, a.now, ReminderDocuments{a.todo, a.done, a.memory}, std::move(finished));
    });
    ASSERT_TRUE(d->cycle());
    const auto stored = reminders.stored("u1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->todosRev, 1);
    EXPECT_EQ(stored->memoryRev, 1);
    ASSERT_EQ(stored->reminders.size(), 1);

    // A failed document: no hand-over, so nothing more is uploaded.
    d->put("todos.md", todos + "- [ ] Call mum | remind: 2026-03-10 11:00\n");
    service.setFault("PUT", "/v1/sync/<name>", FakeFault::failWith(500));
    ASSERT_TRUE(d->cycle());
    EXPECT_EQ(d->engine->status().kind, SyncEngine::Status::Kind::retrying);
    EXPECT_EQ(reminders.uploads(), 1);
}
