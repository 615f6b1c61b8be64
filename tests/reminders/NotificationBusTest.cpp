#include "FakeNotificationServer.h"
#include "ReminderFixture.h"

#include "reminders/NotificationReminderPoster.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// Runs only on a private session bus (dbus-run-session), never on a person's desktop session:
// CTest starts it as "reminders_notification_bus".
class NotificationBusTest : public ReminderFixture {
protected:
    void SetUp() override
    {
        // This check comes before any bus call, so an ordinary test run never connects. A skip
        // here keeps the test body from running, but TearDown still runs, with server null.
        if (qEnvironmentVariable("CORVANTIS_TEST_PRIVATE_BUS") != QLatin1String("1"))
            GTEST_SKIP() << "runs under dbus-run-session as the CTest entry reminders_notification_bus";
        ReminderFixture::SetUp();
        // The service gets a named connection of its own, so it is a separate peer on the bus and
        // can be dropped by name later.
        server = std::make_unique<FakeNotificationServer>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-notifications"));
        ASSERT_TRUE(server->registered());
    }
    void TearDown() override
    {
        ReminderFixture::TearDown();
        // The server goes before its connection, because its destructor still gives up the service
        // name over it.
        server.reset();
        QDBusConnection::disconnectFromBus("fake-notifications");
        QDBusConnection::disconnectFromBus("rogue");
    }

    // The app's parts, with the desktop's notifications reached over the session bus.
    ReminderDesk& appDesk()
    {
        ReminderDesk::Parts p = parts();
        p.poster = std::make_shared<NotificationReminderPoster>();
        return makeDesk(std::move(p));
    }
    // Searches closed notifications too and returns the first with this body, or null. The pointer
    // leads into the server's list, so it is good only until the next notification is posted.
    const FakeNotificationServer::Shown* shownFor(const QString& body) const
    {
        for (const FakeNotificationServer::Shown& s : server->shown())
            if (s.body == body)
                return &s;
        return nullptr;
    }
    QStringList bodies() const
    {
        QStringList out;
        for (const FakeNotificationServer::Shown& s : server->shown())
            out.append(s.body);
        return out;
    }

    std::unique_ptr<FakeNotificationServer> server;
};

TEST_F(NotificationBusTest, RemindersRingOnceAndTheirButtonsChangeTodos)
{
    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n"
                    "- [ ] Call mum | remind: 2026-03-10 10:00\n"
                    "- [ ] Stretch | remind: 2026-03-10 10:00\n"
                    "- [ ] Standup | remind: 2026-03-10 09:45\n"
                    "- [ ] Coffee | remind: 2026-03-10 09:44\n");
    appDesk();
    clock.set(at(9, 59));
    desk->start();
    readAt(at(9, 59));
    // At 10:00, 09:45 is exactly 900 s late and still rings; 09:44 is 960 s late and never does.
    tickAt(at(10, 0));
    ASSERT_TRUE(waitUntil([&] { return reminders.seen().size() == 4; }));
    QStringList shown = bodies();
    // Sorted because the order in which reminders due together are posted is not part of this
    // test.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Call mum", "Pay rent", "Standup", "Stretch"}));
    const FakeNotificationServer::Shown* rent = shownFor("Pay rent");
    ASSERT_TRUE(rent);
    EXPECT_EQ(rent->summary, "Reminder");
    EXPECT_EQ(rent->app, "Corvantis");
    // Keys and labels alternate. "default" is the click on the notification itself, so its label
    // is empty.
    EXPECT_EQ(rent->actions,
              (QStringList{"default", "", "reminder.done", "Done", "reminder.snooze", "Snooze 1h"}));
    EXPECT_TRUE(rent->hints.value("suppress-sound").toBool());

    tickAt(at(10, 0, 10));
    tickAt(at(10, 1));
    EXPECT_EQ(server->shown().size(), 4) << "each fires once";

    // Another program on the bus can't press our buttons: only the notification service's
    // own signals count.
    QDBusConnection rogue = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "rogue");
    QDBusMessage forged = QDBusMessage::createSignal("/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "ActionInvoked");
    forged << shownFor("Stretch")->id << QString("reminder.done");
    ASSERT_TRUE(rogue.send(forged));

    // Snooze 1h at 10:03 moves Pay rent to 11:03; Done ticks Call mum off.
    clock.set(at(10, 3));
    server->press(rent->id, "reminder.snooze");
    // The press returns before the desk has acted, so the test waits for the file to change before
    // it presses the next button.
    ASSERT_TRUE(waitUntil([&] { return get("todos.md").find("Pay rent | remind: 2026-03-10 11:03") != std::string::npos; }));
    server->press(shownFor("Call mum")->id, "reminder.done");
    ASSERT_TRUE(waitUntil([&] { return get("todos.md").find("- [x] Call mum") != std::string::npos; }));
    EXPECT_NE(get("done.md").find("- [x] Call mum"), std::string::npos);
    // The whole file is compared to show that only the two answered lines changed. A ticked task
    // keeps its remind field.
    EXPECT_EQ(get("todos.md"), "- [ ] Pay rent | remind: 2026-03-10 11:03\n"
                               "- [x] Call mum | remind: 2026-03-10 10:00\n"
                               "- [ ] Stretch | remind: 2026-03-10 10:00\n"
                               "- [ ] Standup | remind: 2026-03-10 09:45\n"
                               "- [ ] Coffee | remind: 2026-03-10 09:44\n");

    // A button pressed on a notification the task has moved on from writes nothing and says so.
    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 11:03\n"
                    "- [ ] Stretch | remind: 2026-03-10 10:30\n");
    // Stretch is now set for 10:30 while its notification stands for 10:00, so the press is turned
    // down. The notice is itself posted as a notification, which is why it turns up among the
    // bodies.
    server->press(shownFor("Stretch")->id, "reminder.done");
    ASSERT_TRUE(waitUntil([&] { return bodies().contains(ReminderDesk::movedNotice()); }));
    EXPECT_EQ(get("todos.md"), "- [ ] Pay rent | remind: 2026-03-10 11:03\n- [ ] Stretch | remind: 2026-03-10 10:30\n");

    // The app restarts at 10:05: nothing that rang rings again.
    put("todos.md", "- [ ] Stretch | remind: 2026-03-10 10:00\n");
    // Taken after the notice was posted, so any growth from here on is a repeated ring.
    const qsizetype before = server->shown().size();
    // The fixture's neighbours refer to the desk, so that link is cut before the desk is
    // destroyed.
    neighbours.desk = nullptr;
    desk.reset();
    // Counts only open notifications with a Done button, so one without it may stay up.
    const auto withButtons = [&] {
        int n = 0;
        for (const FakeNotificationServer::Shown& s : server->showing())
            n += s.actions.contains("reminder.done") ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(waitUntil([&] { return withButtons() == 0; })) << "a quitting desk takes its buttons along";
    // At 10:05 Stretch is 300 s late, well within the 900 s that may still ring, so only the
    // record of earlier rings keeps the new desk quiet.
    appDesk();
    clock.set(at(10, 5));
    desk->start();
    readAt(at(10, 5));
    tickAt(at(10, 5, 10));
    EXPECT_EQ(server->shown().size(), before);
}

// On a service that keeps a notification up after a button was pressed, Snooze and Done take
// their notification away themselves: a reminder already answered must not stay on screen
// offering the same buttons again. A click on the notification itself leaves it to the service.
TEST_F(NotificationBusTest, SnoozeAndDoneTakeTheirNotificationAway)
{
    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n"
                    "- [ ] Call mum | remind: 2026-03-10 10:00\n"
                    "- [ ] Stretch | remind: 2026-03-10 10:00\n");
    appDesk();
    clock.set(at(9, 59));
    desk->start();
    readAt(at(9, 59));
    tickAt(at(10, 0));
    ASSERT_TRUE(waitUntil([&] { return server->showing().size() == 3; }));
    // Unlike shownFor, this looks at open notifications only, so it turns false once one is
    // closed.
    const auto showing = [&](const QString& body) {
        for (const FakeNotificationServer::Shown& s : server->showing())
            if (s.body == body)
                return true;
        return false;
    };

    clock.set(at(10, 3));
    // This press sends no closing signal, so the notification can only disappear if the desk's
    // side asks the service to close it.
    server->pressKeepingItUp(shownFor("Pay rent")->id, "reminder.snooze");
    ASSERT_TRUE(waitUntil([&] { return get("todos.md").find("Pay rent | remind: 2026-03-10 11:03") != std::string::npos; }));
    EXPECT_TRUE(waitUntil([&] { return !showing("Pay rent"); })) << "snoozed, yet still on screen";

    server->pressKeepingItUp(shownFor("Call mum")->id, "reminder.done");
    ASSERT_TRUE(waitUntil([&] { return get("todos.md").find("- [x] Call mum") != std::string::npos; }));
    EXPECT_TRUE(waitUntil([&] { return !showing("Call mum"); })) << "done, yet still on screen";

    server->pressKeepingItUp(shownFor("Stretch")->id, "default");
    // The condition is never true, so this waits out its whole limit, giving a wrongly sent close
    // time to arrive. Something that must not happen can't be polled for.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(showing("Stretch"));
}

TEST_F(NotificationBusTest, WithoutANotificationServiceTheDeskStillRecordsAndRingsThePhone)
{
    // The service leaves the bus before the desk is built, so there is nobody to take the post
    // when the reminder falls due.
    server.reset();
    QDBusConnection::disconnectFromBus("fake-notifications");
    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n");
    appDesk();
    readAt(at(9, 59));
    tickAt(at(10, 0, 5));
    EXPECT_EQ(reminders.rung(), QStringList{plannedTitled("Pay rent").id});
    // The ring is recorded by reminder id although no notification could be shown.
    EXPECT_TRUE(QJsonDocument::fromJson(readFile(firedFolder() + "/fired.json")).object().contains(plannedTitled("Pay rent").id));
}

TEST_F(NotificationBusTest, TheListIsUploadedAfterAnAgreedCycleAndSentAgainAfterA409)
{
    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n");
    appDesk();
    // The server stands at revisions 8 and 2 for this user, so a list sent for 7 and 2 is out of
    // date and gets refused.
    reminders.setRevisions("ada", 8, 2);
    const ReminderDocuments docs{{"- [ ] Pay rent | remind: 2026-03-10 10:00"}, {}, {}};
    const auto cycle = [&](ReminderRevisions revisions) {
        bool finished = false;
        // The callback sets a local variable by reference, so the lambda waits for it before it
        // returns.
        desk->syncAgreed(revisions, at(9, 0), docs, [&] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    };
    // A refused list isn't taken as delivered: the second, identical cycle sends it again, which
    // makes two uploads and nothing stored.
    cycle({7, 2});
    cycle({7, 2});
    EXPECT_EQ(reminders.uploads(), 2);
    EXPECT_FALSE(reminders.stored("ada"));
    // With matching revisions the first cycle is accepted, and the repeat has nothing new to send.
    // That is why the count rises from 2 to 3 and not to 4.
    cycle({8, 2});
    cycle({8, 2});
    EXPECT_EQ(reminders.uploads(), 3);
    ASSERT_TRUE(reminders.stored("ada"));
    const QJsonArray items = reminders.stored("ada")->reminders;
    ASSERT_EQ(items.size(), 1);
    // The time is sent in UTC: 10:00 local time in March is 09:00Z here, one hour behind.
    EXPECT_EQ(items[0].toObject().value("fire_at").toString(), "2026-03-10T09:00:00Z");
}

} // namespace
