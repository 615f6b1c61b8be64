// The JSON files the two programs share in the home folder, as any process (or a person) may
// have left them: reading never fails, an append keeps what was readable (and leaves a file
// it cannot read alone), and what is written reads back. Hook input is read the same way.
#include "support/FuzzInput.h"

#include "agentrecords/AgentClock.h"
#include "agentrecords/AgentLog.h"
#include "agentrecords/AgentOutbox.h"
#include "agentrecords/ClosureHook.h"
#include "agentrecords/HookInput.h"
#include "agentrecords/McpEvents.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

// The directory is made on the first call and removed when the process exits, so inputs run in one
// process share it and a file left by one is still there for the next.
QString folder()
{
    static QTemporaryDir dir;
    return dir.path();
}

// Replaces the whole file, so nothing from an earlier input mixes with this one. The open and the
// write are arguments of the checks, so FUZZ_CHECK has to evaluate them in every build. The file
// closes on return, which flushes the bytes before a reader opens the path.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(f.write(bytes) == bytes.size());
}

// A missing or unopenable file gives the same empty array as an empty one.
QByteArray get(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A fixed time instead of the wall clock, so an input that fails fails again when replayed.
const QDateTime now(QDate(2026, 3, 10), QTime(9, 30), Qt::UTC);

void outbox(const QByteArray& bytes)
{
    const QString path = folder() + QStringLiteral("/outbox.json");
    put(path, bytes);
    const QList<AgentOutbox::Request> before = AgentOutbox::pending(path);
    AgentOutbox::Request r;
    r.id = QUuid::fromString(QStringLiteral("{6a1b6f3e-8f44-4d5e-9a51-0c7f1f7f2a10}"));
    r.peerID = QStringLiteral("peer");
    r.peerName = QStringLiteral("Ana");
    r.title = QStringLiteral("Review");
    // This is `now` in milliseconds plus a half. A double holds that fraction exactly, so the
    // value can be compared after a round trip without a tolerance.
    r.at = 1773135000000.5;
    if (AgentOutbox::queue(r, path) == SharedFile::Update::done) {
        const QList<AgentOutbox::Request> after = AgentOutbox::pending(path);
        FUZZ_CHECK(after.size() == before.size() + 1);
        FUZZ_CHECK(after.mid(0, before.size()) == before);
        FUZZ_CHECK(after.last() == r);
        AgentOutbox::resolve(r.id, path);
        // The input may already hold requests with this id, so the expected list filters `before`
        // instead of reusing it.
        QList<AgentOutbox::Request> left;
        for (const auto& b : before)
            if (b.id != r.id)
                left.append(b);
        FUZZ_CHECK(AgentOutbox::pending(path) == left);
    } else {
        // Compares raw bytes, not parsed requests, so even a reformatting of the refused file
        // counts as a change.
        FUZZ_CHECK_MSG(get(path) == bytes, QString::fromUtf8(bytes));
    }
}

// The input need not survive as written: the first read settles what counts as a peer, and only
// that list must come back equal.
void peers(const QByteArray& bytes)
{
    const QString path = folder() + QStringLiteral("/peers.json");
    put(path, bytes);
    const QList<AgentOutbox::PeerCache::Peer> read = AgentOutbox::PeerCache::read(path);
    AgentOutbox::PeerCache::write(read, path);
    FUZZ_CHECK(AgentOutbox::PeerCache::read(path) == read);
}

void agentLog(const QByteArray& bytes)
{
    const QString path = folder() + QStringLiteral("/log.json");
    put(path, bytes);
    const QList<AgentLog::Entry> before = AgentLog::entries(path);
    AgentLog::Entry e;
    e.session = QStringLiteral("s1");
    e.client = QStringLiteral("claude");
    e.title = QStringLiteral("Write the report");
    // Stamped with `now` itself, so the new entry lies within the retention window.
    e.at = double(now.toMSecsSinceEpoch());
    AgentLog::record(e, now, path);
    const QList<AgentLog::Entry> after = AgentLog::entries(path);
    FUZZ_CHECK(!after.isEmpty() && after.last() == e);
    // Entries within the retention stay.
    for (const auto& b : before)
        if (b.at >= now.toMSecsSinceEpoch() - AgentLog::retention * 1000 && b.at <= now.toMSecsSinceEpoch())
            FUZZ_CHECK(after.contains(b));
}

void events(const QByteArray& bytes)
{
    const QString path = folder() + QStringLiteral("/events.json");
    put(path, bytes);
    McpEvents::record(QStringLiteral("complete_task"), QStringLiteral("Write"), now, path);
    // Recorded and consumed at the same `now`, the event has age zero and must count as fresh.
    // Consuming also removes the file, whatever bytes it began with.
    const QList<McpEvents::Event> fresh = McpEvents::consumeFresh(60, now, path);
    FUZZ_CHECK(!fresh.isEmpty() && fresh.last().title == QStringLiteral("Write"));
    FUZZ_CHECK(!QFile::exists(path));
}

void clock(const QByteArray& bytes)
{
    if (const auto mark = AgentClock::parse(bytes)) {
        const QString dir = folder() + QStringLiteral("/clock");
        AgentClock::record(mark->mark, mark->session, now, dir);
        // A session id that is no safe file name is never a file.
        if (const auto file = AgentClock::file(mark->session, dir))
            FUZZ_CHECK(file->startsWith(dir + u'/') && !file->mid(dir.size() + 1).contains(u'/'));
        // Run three days ahead for its own sake: nothing checks which marks remain.
        AgentClock::sweep(dir, now.addDays(3));
    }
    if (const auto input = HookInput::read(bytes))
        FUZZ_CHECK(!input->session.isEmpty());
    (void)ClosureHook::parse(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The choice is taken before `rest()`, which hands over what remains. A new target needs a
    // larger count here as well as its own case, since `default` takes the last value, 4.
    const int which = in.pick(5);
    const QByteArray bytes = in.rest();
    switch (which) {
    case 0: outbox(bytes); break;
    case 1: peers(bytes); break;
    case 2: agentLog(bytes); break;
    case 3: events(bytes); break;
    default: clock(bytes); break;
    }
    return 0;
}
