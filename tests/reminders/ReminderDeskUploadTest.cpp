/*
 * Feeds finished sync cycles to the desk and checks which of them lead to a PUT of the reminder
 * list. A cycle brings the agreed revisions, a time and usually the documents; the desk plans from
 * them, compares the result with what the service last accepted, and sends only on a difference.
 * Without an agreement or a session it neither plans nor sends.
 */
#include "ReminderFixture.h"

#include <QJsonArray>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class DeskUploadTest : public ReminderFixture {
protected:
    void SetUp() override
    {
        ReminderFixture::SetUp();
        put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n");
        makeDesk();
    }
    void agreed(std::optional<ReminderRevisions> revisions, const QDateTime& now,
                std::optional<ReminderDocuments> documents = std::nullopt)
    {
        bool finished = false;
        // The callback may come at once or only after the service has answered; waiting for it
        // completes one cycle before the next begins. The time goes in as an argument, and the
        // pinned clock stays where it is.
        desk->syncAgreed(revisions, now, std::move(documents), [&] { finished = true; });
        ASSERT_TRUE(waitUntil([&] { return finished; }));
    }
    static ReminderDocuments documents(const QStringList& todo)
    {
        return ReminderDocuments{todo, {}, {}};
    }
    // Counts requests received, so a list that was refused or failed counts too.
    int uploads() const { return int(service.requests("PUT", "/v1/reminders").size()); }
    QStringList uploadedIds(int index) const
    {
        QStringList ids;
        const QJsonArray items =
            service.requests("PUT", "/v1/reminders")[index].json().object().value("reminders").toArray();
        for (const QJsonValue& v : items)
            ids.append(v.toObject().value("id").toString());
        return ids;
    }
};

const QStringList rentAtTen = {"- [ ] Pay rent | remind: 2026-03-10 10:00"};

TEST_F(DeskUploadTest, NothingIsSentWithoutAnAgreementOrASession)
{
    agreed(std::nullopt, at(9, 0), documents(rentAtTen));
    EXPECT_TRUE(desk->planned().isEmpty()) << "no agreement, no re-plan";
    sessions.setSession(std::nullopt);
    agreed(ReminderRevisions{3, 4}, at(9, 0), documents(rentAtTen));
    EXPECT_TRUE(desk->planned().isEmpty()) << "signed out, no re-plan";
    EXPECT_EQ(uploads(), 0);
}

TEST_F(DeskUploadTest, AnUnchangedListIsSentOnceAndARefusedOneAgainAfterTheNextCycle)
{
    reminders.setRevisions("ada", 5, 4); // the service has moved past revision 3 of todos.md
    agreed(ReminderRevisions{3, 4}, at(9, 0), documents(rentAtTen));
    ASSERT_EQ(desk->planned().size(), 1);
    EXPECT_EQ(uploads(), 1);
    EXPECT_FALSE(reminders.stored("ada"));
    agreed(ReminderRevisions{3, 4}, at(9, 1), documents(rentAtTen));
    EXPECT_EQ(uploads(), 2) << "a 409 is not remembered: the same list goes again";

    // The revisions now match the service's 5 and 4, so the list is stored.
    agreed(ReminderRevisions{5, 4}, at(9, 2), documents(rentAtTen));
    EXPECT_EQ(uploads(), 3);
    ASSERT_TRUE(reminders.stored("ada"));
    EXPECT_EQ(reminders.stored("ada")->todosRev, 5);
    EXPECT_EQ(reminders.stored("ada")->reminders.size(), 1);
    agreed(ReminderRevisions{5, 4}, at(9, 3), documents(rentAtTen));
    agreed(ReminderRevisions{5, 4}, at(9, 4));
    EXPECT_EQ(uploads(), 3) << "accepted, unchanged: nothing more to send";

    // New revisions, or a failure, send again.
    agreed(ReminderRevisions{6, 4}, at(9, 5), documents(rentAtTen));
    EXPECT_EQ(uploads(), 4);
    // One fault only: the cycle at 09:06 gets a 500, the one at 09:07 sends the same list and is
    // stored, so uploads go from 4 to 6.
    service.setFault("PUT", "/v1/reminders", FakeFault::failWith(500, 1));
    agreed(ReminderRevisions{7, 4}, at(9, 6), documents(rentAtTen));
    agreed(ReminderRevisions{7, 4}, at(9, 7), documents(rentAtTen));
    EXPECT_EQ(uploads(), 6);
    EXPECT_EQ(reminders.stored("ada")->todosRev, 7);
}

TEST_F(DeskUploadTest, RemindersPastFourteenMinutesStillFireHereButAreNotSent)
{
    const QStringList todo = {
        "- [ ] Old | remind: 2026-03-10 09:46",    // 14 min 59 s ago at 10:00:59
        "- [ ] Recent | remind: 2026-03-10 09:47", // 13 min 59 s ago
        "- [ ] Later | remind: 2026-03-10 11:00",
    };
    // At 10:00:59 Old is 899 s late, inside the 900 s for firing here but over the 840 s for
    // sending; Recent is 839 s late and passes both.
    agreed(ReminderRevisions{1, 1}, at(10, 0, 59), documents(todo));
    QStringList planned;
    for (const PlannedReminder& r : desk->planned())
        planned.append(r.title);
    EXPECT_EQ(planned, (QStringList{"Old", "Recent", "Later"}));
    ASSERT_EQ(uploads(), 1);
    EXPECT_EQ(uploadedIds(0), (QStringList{plannedTitled("Recent").id, plannedTitled("Later").id}));
}

TEST_F(DeskUploadTest, OnlyIdsTimesAndRevisionsDecideWhetherToSendAgain)
{
    // The digest is planned at 10:00 from the tasks due today; its text follows their titles.
    agreed(ReminderRevisions{1, 1}, at(9, 0), documents({"- [ ] Taxes | deadline: 2026-03-10"}));
    ASSERT_EQ(uploads(), 1);
    // The renamed task changes the digest's text, but its id and time stay, so nothing is sent.
    agreed(ReminderRevisions{1, 1}, at(9, 1), documents({"- [ ] Tax return | deadline: 2026-03-10"}));
    EXPECT_EQ(uploads(), 1);
    agreed(ReminderRevisions{1, 1}, at(9, 2),
           documents({"- [ ] Tax return | deadline: 2026-03-10", "- [ ] Lunch | remind: 2026-03-10 12:00"}));
    EXPECT_EQ(uploads(), 2);
}

TEST_F(DeskUploadTest, CyclesThatEndWhileAnUploadRunsAreTakenInOrder)
{
    int finished = 0;
    // None of these calls is awaited. The second must be judged after the first was accepted, or
    // it would send the same list again and make three uploads; the third has a new revision and
    // goes out. All three callbacks run, even for the cycle that sends nothing.
    desk->syncAgreed(ReminderRevisions{1, 1}, at(9, 0), documents(rentAtTen), [&] { ++finished; });
    desk->syncAgreed(ReminderRevisions{1, 1}, at(9, 0), documents(rentAtTen), [&] { ++finished; });
    desk->syncAgreed(ReminderRevisions{2, 1}, at(9, 0), documents(rentAtTen), [&] { ++finished; });
    ASSERT_TRUE(waitUntil([&] { return finished == 3; }));
    EXPECT_EQ(uploads(), 2);
    EXPECT_EQ(reminders.stored("ada")->todosRev, 2);
}

} // namespace
