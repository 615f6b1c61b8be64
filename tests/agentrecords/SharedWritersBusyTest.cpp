/*
 * Runs each writer of the shared files twice, first while another holder has the lock and then
 * with the lock free. The stores are seeded first, so that each writer has something to change;
 * the table then pairs a lock path with a writer, and the loop compares the folder's contents
 * before and after each run. The rows share the seeded stores and run in order, and the checks at
 * the end depend on all of them having gone through.
 */
#include "agentrecords/AgentClock.h"
#include "agentrecords/AgentLog.h"
#include "agentrecords/AgentOutbox.h"
#include "agentrecords/CallBox.h"
#include "agentrecords/McpEvents.h"
#include "util/SharedFile.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace corvantis;

namespace {

const QDateTime kWritersNow(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);

// What one writer of the agents' shared files holds on disk: every file of its folder.
QByteArray folderContents(const QString& folder)
{
    QByteArray all;
    // Sorting by name makes two readings comparable, and putting the name before each file's bytes
    // makes an added, removed or renamed file show up as a change.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // The first reading is made with no lock held and the second while one is, so a lock file
        // would count as a change although no data was written.
        if (name.endsWith(u".lock") || name.endsWith(u".waiting"))
            continue;
        all += name.toUtf8() + ':' + test::readFile(folder + u'/' + name) + '\n';
    }
    return all;
}

// Every read-modify-write of the agents' shared files, with another program keeping the file's
// lock through the whole wait: each refuses, says so, and leaves the file as it was (a request
// resolved stays pending, events taken stay in the file, a call stays unanswered and an old
// one unpruned). Once the lock is free, each goes through. None of them ever writes unlocked.
TEST(SharedWritersBusy, EveryWriterRefusesWhileTheLockIsKeptAndLeavesTheFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Each store gets its own folder, because the comparison covers a whole folder and must see
    // only the writer under test.
    const QString outbox = tmp.path() + "/outbox/outbox.json";
    const QString events = tmp.path() + "/events/events.json";
    const QString log = tmp.path() + "/log/log.json";
    const QString clock = tmp.path() + "/clock";

    AgentOutbox::Request waiting;
    waiting.id = QUuid::createUuid();
    waiting.peerID = "p1";
    waiting.peerName = "Ana";
    waiting.title = "Waiting";
    waiting.at = double(kWritersNow.toMSecsSinceEpoch());
    // The seeding uses ASSERT because the rows below are meaningless without it: resolving needs
    // this request, and taking needs the event recorded next.
    ASSERT_EQ(AgentOutbox::queue(waiting, outbox), SharedFile::Update::done);
    ASSERT_EQ(McpEvents::record("add_task", "Seeded", kWritersNow, events), SharedFile::Update::done);
    AgentLog::Entry entry;
    entry.session = "s1";
    entry.client = "claude-code";
    entry.title = "Alpha";
    entry.at = double(kWritersNow.toMSecsSinceEpoch());
    ASSERT_EQ(AgentLog::record(entry, kWritersNow, log), SharedFile::Update::done);
    ASSERT_EQ(AgentClock::record(AgentClock::Mark::turn, "s1", kWritersNow, clock), AgentClock::Recorded::written);
    // A call that rings, and one answered more than a week ago, which a prune takes.
    const CallBox calls(tmp.path() + "/calls");
    CallRecord ringing;
    ringing.id = "c_ring";
    ringing.agent = "claude";
    ringing.title = "Solve the captcha";
    ringing.created = kWritersNow;
    ringing.expires = kWritersNow.addSecs(1800);
    ASSERT_TRUE(calls.write(ringing));
    // Created nine days before now and answered a minute later, it lies beyond the seven days that
    // the prune row keeps; c_ring is recent and must survive that row.
    CallRecord old = ringing;
    old.id = "c_old";
    old.created = kWritersNow.addDays(-9);
    old.expires = old.created.addSecs(1800);
    ASSERT_TRUE(calls.write(old));
    ASSERT_TRUE(calls.resolve("c_old", {CallOutcome::done, CallSurface::mac, old.created.addSecs(60)}).stored());

    struct Case {
        const char* name;
        QString lockPath;
        std::function<SharedFile::Update(int waitMs)> write;
    };
    // The clock has a result type of its own. Mapping everything but written and busy to failed
    // keeps an unexpected result from meeting either expectation in the loop.
    const auto update = [](AgentClock::Recorded r) {
        return r == AgentClock::Recorded::written ? SharedFile::Update::done
               : r == AgentClock::Recorded::busy  ? SharedFile::Update::busy
                                                  : SharedFile::Update::failed;
    };
    // Order matters within a store: the queue row adds a second request before the resolve row
    // removes the seeded one, and the events are taken only after another has been recorded.
    const Case cases[] = {
        {"outbox: queue", SharedFile::Lock::sidecar(outbox),
         [&](int waitMs) {
             // A new id sets this request apart from the seeded one, which the check on the
             // pending list at the end relies on.
             AgentOutbox::Request r = waiting;
             r.id = QUuid::createUuid();
             return AgentOutbox::queue(r, outbox, waitMs);
         }},
        {"outbox: resolve", SharedFile::Lock::sidecar(outbox),
         [&](int waitMs) { return AgentOutbox::resolve(waiting.id, outbox, waitMs); }},
        {"events: record", SharedFile::Lock::sidecar(events),
         [&](int waitMs) { return McpEvents::record(McpEvents::Event{"add_task", "Beta", 0, "claude"}, kWritersNow, events, waitMs); }},
        {"events: take", SharedFile::Lock::sidecar(events),
         [&](int waitMs) {
             // An empty list alone could mean no events or a lock not obtained, so the flag has to
             // tell them apart. The seeded event is 0 seconds old, well within 60, so once the
             // lock is free the list cannot be empty.
             bool busy = false;
             const auto taken = McpEvents::consumeFresh(60, kWritersNow, events, &busy, waitMs);
             EXPECT_EQ(busy, taken.isEmpty());
             return busy ? SharedFile::Update::busy : SharedFile::Update::done;
         }},
        {"agent log: record", SharedFile::Lock::sidecar(log),
         [&](int waitMs) { return AgentLog::record(entry, kWritersNow.addSecs(60), log, waitMs); }},
        {"agent clock: record", clock + "/.lock",
         [&](int waitMs) { return update(AgentClock::record(AgentClock::Mark::beat, "s1", kWritersNow.addSecs(60), clock, waitMs)); }},
        {"calls: resolve", calls.lockPath(),
         [&](int waitMs) {
             const CallResolution r = calls.resolve("c_ring", {CallOutcome::cancelled, CallSurface::agent, kWritersNow}, waitMs);
             // A busy result must carry no answer, or a caller could take the call as resolved
             // when nothing was stored.
             EXPECT_TRUE(r.stored() || (r.status == CallResolution::Status::busy && !r.answer));
             return r.stored() ? SharedFile::Update::done
                    : r.status == CallResolution::Status::busy ? SharedFile::Update::busy
                                                                : SharedFile::Update::failed;
         }},
        {"calls: prune", calls.lockPath(),
         [&](int waitMs) { return calls.prune(kWritersNow, 7 * 86400, waitMs); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder compared is the one the lock file lies in, so a new row needs its data files
        // in that same folder.
        const QString folder = QFileInfo(c.lockPath).absolutePath();
        // Read anew for each row, as an earlier row may have changed the same folder.
        const QByteArray before = folderContents(folder);
        {
            // The inner block sets how long the lock is kept: holder lets go at the closing brace.
            // If it lived on, the second write below would wait out its time and report busy as
            // well.
            const SharedFile::Lock holder(c.lockPath);
            ASSERT_TRUE(holder.held());
            // The holder does not let go during this call, so a short wait of 30 ms is enough to
            // see the writer give up.
            EXPECT_EQ(c.write(30), SharedFile::Update::busy) << "said busy only when the wait ran out";
            EXPECT_EQ(folderContents(folder), before);
        }
        EXPECT_EQ(c.write(SharedFile::Lock::defaultWaitMs), SharedFile::Update::done);
        // Without this, a writer that reported done but wrote nothing would pass.
        EXPECT_NE(folderContents(folder), before);
    }
    // One request was queued and the seeded one resolved, so exactly one is left and it is not the
    // seeded one. A request stored during the busy run would make it two.
    EXPECT_TRUE(AgentOutbox::pending(outbox).size() == 1 && AgentOutbox::pending(outbox).first().id != waiting.id);
    EXPECT_EQ(calls.answer("c_ring")->outcome, CallOutcome::cancelled);
    EXPECT_FALSE(calls.record("c_old")) << "pruned once the folder was free";
}

} // namespace
