/*
 * Runs real co-worker services against a fake server, with task lines and notifications kept in
 * memory. The fixture sets up two accounts whose tokens match their sessions, and creates each
 * service when a test first asks for it. Polling timers are set so long that traffic comes from
 * configuring a service or from an explicit poll. The waiting helpers run the event loop until the
 * work is over, so a test can check results right after them.
 */
#pragma once

#include "coworkers/CollabService.h"
#include "fakeservice/FakeCoworkers.h"
#include "fakeservice/FakeService.h"
#include "platform/DesktopNotifier.h"
#include "support/TestEnvironment.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace corvantis::test {

// Hand-off task lines kept in memory: what the service asks of the vault, and what it did.
class MemoryCollabStore : public CollabStore {
public:
    // Runs each time a line is ticked, whether the service completed it or the test ticked it as
    // the person would.
    std::function<void(const QUuid&)> callback;
    QList<SharedTask> appended;
    QSet<QUuid> lines;
    QSet<QUuid> done;
    QList<TodoItem> removed;
    bool refuseAppend = false;

    void setTaskDoneCallback(std::function<void(const QUuid&)> f) override { callback = std::move(f); }
    // An id already present counts as success but adds nothing and sends no signal, so `appended`
    // shows each task once however often it is offered.
    bool appendSharedTask(const SharedTask& t) override
    {
        if (refuseAppend)
            return false;
        if (!lines.contains(t.id)) {
            appended.append(t);
            lines.insert(t.id);
            emit tasksChanged();
        }
        return true;
    }
    // False for an unknown line and for one already ticked, so completing twice reports the task
    // done only once.
    bool completeCollabTask(const QUuid& id) override
    {
        if (!lines.contains(id) || done.contains(id))
            return false;
        tick(id);
        return true;
    }
    bool hasCollabTask(const QUuid& id) const override { return lines.contains(id); }
    QSet<QUuid> doneCollabTasks() const override { return done; }
    // Only notes the item and agrees; `lines` is left as it is.
    bool removeHandedOffTask(const TodoItem& t) override
    {
        removed.append(t);
        return true;
    }
    // The line is ticked, and the read pass reports it.
    void tick(const QUuid& id)
    {
        // Recorded before anyone is told, so a listener that reads `doneCollabTasks` in response
        // already finds the id. It does not check `lines`, so a test may tick an id that was never
        // appended.
        done.insert(id);
        emit tasksChanged();
        if (callback)
            callback(id);
    }
};

struct RecordingNotifier : platform::Notifier {
    QList<std::pair<QString, QString>> posted;
    bool post(const QString& title, const QString& body) override
    {
        posted.append({title, body});
        return true;
    }
};

// The fake service with two accounts that know each other's codes, and a co-worker service
// signed in as Ada whose agents' files live in a temporary home.
class CollabFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Assertions stop the setup here, since without a folder or a running server the rest
        // would fail in confusing ways.
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(service.start());
        service.addUser("u-ada", "tok-ada");
        service.addUser("u-ben", "tok-ben");
        coworkers.addAccount("u-ada", "Ada", "ADA-111");
        coworkers.addAccount("u-ben", "Ben", "BEN-222");
        // The id and token must equal those given to the fake service above, or the requests of
        // this session would not belong to the account.
        adaSession.setSession(ServiceSession{"u-ada", "tok-ada"});
        benSession.setSession(ServiceSession{"u-ben", "tok-ben"});
    }

    // Each name gets its own folder for the outbox and peers files, so the two services do not
    // read each other's.
    CollabSetup setup(const QString& who = "ada")
    {
        CollabSetup s;
        // Asked for when needed rather than copied, so the service gets the address current at
        // that time.
        s.base = [this] { return service.baseUrl(); };
        s.outboxFile = home.path() + "/" + who + "/.corvantis-mcp-outbox.json";
        s.peersFile = home.path() + "/" + who + "/.corvantis-peers.json";
        s.notifier = &notifier;
        // An hour in milliseconds, far beyond the ten seconds a helper waits.
        s.pollIntervalMs = 3600 * 1000; // polls happen when a test asks
        s.requestIntervalMs = 3600 * 1000;
        return s;
    }

    // Ada's service, configured; its first poll is over.
    CollabService& ada()
    {
        // Made on first use, so a test can prepare the server or the store before the first poll.
        // Later calls return the same service without polling again.
        if (!m_ada) {
            m_ada = std::make_unique<CollabService>(setup("ada"));
            m_ada->configure(&adaSession, &adaStore);
            settle(*m_ada);
        }
        return *m_ada;
    }
    CollabService& ben()
    {
        if (!m_ben) {
            m_ben = std::make_unique<CollabService>(setup("ben"));
            m_ben->configure(&benSession, &benStore);
            settle(*m_ben);
        }
        return *m_ben;
    }

    // Waits until nothing the service started is still out.
    static void settle(CollabService& c)
    {
        // Gives the event loop a turn first, so that work already queued can begin before
        // `polling` is read.
        QTest::qWait(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !c.polling(); }, 10000));
    }
    static void poll(CollabService& c)
    {
        bool over = false;
        // Waits for the callback of this very kick, then settles, so nothing is left running when
        // the test goes on.
        c.kick([&] { over = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return over; }, 10000));
        settle(c);
    }
    template <class Start>
    static bool await(Start start)
    {
        // Empty until the callback runs, which keeps "no answer yet" apart from an answer of
        // false. After ten seconds the check fails and false is returned.
        std::optional<bool> got;
        start([&](bool ok) { got = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 10000));
        return got.value_or(false);
    }
    template <class Start>
    static void awaitVoid(Start start)
    {
        bool over = false;
        start([&] { over = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return over; }, 10000));
    }

    int requests(const QByteArray& method, const QString& prefix) const
    {
        return int(service.requests(method, prefix).size());
    }

    // A fresh id each time, so two tasks with the same title are still different tasks.
    static SharedTask task(const QString& title)
    {
        SharedTask t;
        t.id = QUuid::createUuid();
        t.title = title;
        return t;
    }
    static PeerAccount peer(const QString& id, const std::optional<QString>& name = std::nullopt)
    {
        return PeerAccount{id, name, std::nullopt};
    }

    QTemporaryDir home;
    FakeService service;
    FakeCoworkers coworkers{service};
    FixedSessionSource adaSession;
    FixedSessionSource benSession;
    MemoryCollabStore adaStore;
    MemoryCollabStore benStore;
    RecordingNotifier notifier;
    // Declared after the server, sessions, stores and notifier, so both services are destroyed
    // before the things they point to.
    std::unique_ptr<CollabService> m_ada;
    std::unique_ptr<CollabService> m_ben;
};

} // namespace corvantis::test
