#pragma once

#include "calls/CallDesk.h"
#include "service/SessionSource.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>
#include <deque>
#include <memory>

namespace corvantis::test {

// The service as the desk sees it, answering when the test says so (or at once when told to).
class ScriptedCalls final : public CallsServing {
public:
    // One entry for each request made, kept after it is answered or cancelled. `record` is filled
    // for puts only, `outcome` and `on` for resolves only; elsewhere they hold their defaults and
    // mean nothing.
    struct Request {
        QString op; // "put", "poll", "resolve", "devices"
        QString id;
        QString token;
        CallRecord record;
        CallOutcome outcome = CallOutcome::done;
        CallSurface on = CallSurface::mac;
        bool cancelled = false;
    };

    // When set, a put is answered with this value on a later turn of the event loop. The value is
    // copied as the put is made, so changing it afterwards does not alter answers already on their
    // way.
    std::optional<CallPut> autoPut;
    bool autoPollOpen = false;                   // polls answer "still open" at once
    std::optional<CallResolveReply> autoResolve; // resolve answers at once

    // Logs the request first, because its place in the log is the key under which the callback
    // waits and by which it is completed or cancelled.
    CallsCancel put(const CallRecord& record, const QString& token, std::function<void(CallPut)> done) override
    {
        const int n = add({"put", record.id, token, record});
        m_puts[n] = std::move(done);
        if (autoPut)
            later(n, [this, n, p = *autoPut] { completePutAt(n, p); });
        return cancelOf(n);
    }
    CallsCancel poll(const QString& id, const QString& token, std::function<void(std::optional<CallServerState>)> done) override
    {
        const int n = add({"poll", id, token, {}});
        m_polls[n] = std::move(done);
        // The automatic reply is a default-built state, not an empty optional; a test that wants
        // the empty reply passes it through `completePoll`.
        if (autoPollOpen)
            later(n, [this, n] { completePollAt(n, CallServerState{}); });
        return cancelOf(n);
    }
    CallsCancel resolve(const QString& id, CallOutcome outcome, CallSurface on, const QString& token,
                        std::function<void(CallResolveReply)> done) override
    {
        Request r{"resolve", id, token, {}};
        r.outcome = outcome;
        r.on = on;
        const int n = add(r);
        m_resolves[n] = std::move(done);
        if (autoResolve)
            later(n, [this, n, v = *autoResolve] { completeResolveAt(n, v); });
        return cancelOf(n);
    }
    // Answered without being asked to, and with the count as it stands when the timer fires, so
    // `setDevices` still counts if called between the request and the next event pass.
    CallsCancel devices(const QString& token, std::function<void(std::optional<int>)> done) override
    {
        const int n = add({"devices", {}, token, {}});
        later(n, [done, this] { done(m_deviceCount); });
        return cancelOf(n);
    }

    // Gives copies in the order the requests were made, cancelled and completed ones included. Use
    // `openCount` to learn what is still waiting.
    QList<Request> requests(const QString& op) const
    {
        QList<Request> out;
        for (const Request& r : m_log) {
            if (r.op == op)
                out.append(r);
        }
        return out;
    }
    // Completes the oldest open request of that kind for the call.
    bool completePut(const QString& id, const CallPut& p) { return completePutAt(open(m_puts, id), p); }
    // False means no poll for that id was open: the search gives -1, which is no key in the map,
    // so nothing is called.
    bool completePoll(const QString& id, std::optional<CallServerState> s) { return completePollAt(open(m_polls, id), s); }
    bool completeResolve(const QString& id, const CallResolveReply& v) { return completeResolveAt(open(m_resolves, id), v); }
    // Meant for "put", "poll" and "resolve"; any other word gives the number of open resolves.
    // Device requests are not kept in a map, so they cannot be counted here.
    int openCount(const QString& op) const
    {
        const auto& m = op == u"put" ? m_puts.size() : op == u"poll" ? m_polls.size() : m_resolves.size();
        return int(m);
    }
    void setDevices(std::optional<int> n) { m_deviceCount = n; }

private:
    // The log only grows, so an index stays valid and unique as a key for the whole life of the
    // object.
    int add(Request r)
    {
        m_log.append(std::move(r));
        return int(m_log.size() - 1);
    }
    // Even a zero delay waits for the event loop, so the caller has its cancel function in hand
    // before the answer arrives. Nothing is answered until the test lets events run.
    void later(int, std::function<void()> f) { QTimer::singleShot(0, std::move(f)); }
    // A number lives in at most one of the maps, since all kinds share one log, so erasing from
    // all three is harmless. An automatic answer already queued then finds no callback and does
    // nothing. The flag is set even if the request had been answered before.
    CallsCancel cancelOf(int n)
    {
        return [this, n] {
            m_log[n].cancelled = true;
            m_puts.erase(n);
            m_polls.erase(n);
            m_resolves.erase(n);
        };
    }
    // The map is sorted by number and numbers rise with each request, so the first match is the
    // oldest. With polls 2 and 5 open for one id, 2 is returned.
    template <class M>
    int open(const M& m, const QString& id) const
    {
        for (const auto& [n, f] : m) {
            if (m_log[n].id == id)
                return n;
        }
        return -1;
    }
    bool completePutAt(int n, const CallPut& p)
    {
        auto it = m_puts.find(n);
        if (it == m_puts.end())
            return false;
        // The callback is taken out of the map before it runs, so it may start a new request or
        // cancel this one without disturbing the entry in use, and it cannot be run twice.
        auto f = std::move(it->second);
        m_puts.erase(it);
        f(p);
        return true;
    }
    bool completePollAt(int n, std::optional<CallServerState> s)
    {
        auto it = m_polls.find(n);
        if (it == m_polls.end())
            return false;
        auto f = std::move(it->second);
        m_polls.erase(it);
        f(s);
        return true;
    }
    bool completeResolveAt(int n, const CallResolveReply& v)
    {
        auto it = m_resolves.find(n);
        if (it == m_resolves.end())
            return false;
        auto f = std::move(it->second);
        m_resolves.erase(it);
        f(v);
        return true;
    }

    // Positions in this list are the keys of the maps below, so entries must not be removed or
    // reordered.
    QList<Request> m_log;
    std::map<int, std::function<void(CallPut)>> m_puts;
    std::map<int, std::function<void(std::optional<CallServerState>)>> m_polls;
    std::map<int, std::function<void(CallResolveReply)>> m_resolves;
    std::optional<int> m_deviceCount;
};

// Counts its reads, so a test can tell whether presence was consulted at all, apart from what was
// answered.
class FakePresence final : public PresenceReading {
public:
    MacPresence value;
    bool knows = true;
    int reads = 0;
    MacPresence current() override
    {
        ++reads;
        return value;
    }
    bool knowsPresence() const override { return knows; }
};

class RecordingSounds final : public CallSounding {
public:
    QStringList log;
    void play(const CallCue& cue) override
    {
        // Announcements are logged with the word for the call; the other cues only with whether a
        // line is spoken along with the chime.
        if (cue.kind == CallCue::Kind::announce)
            log << "announce:" + word(cue.call);
        else
            log << (cue.spoken ? "rechime+line" : "rechime");
    }
    void stop() override { log << "stop"; }
};

// Keeps one list of ids per call to `present`, in the order given. An empty list is recorded too,
// so a test can see when nothing is ringing any more.
class RecordingPresenter final : public CallPresenting {
public:
    QList<QStringList> presented;
    void present(const QList<CallRecord>& ringing) override
    {
        QStringList ids;
        for (const CallRecord& r : ringing)
            ids << r.id;
        presented << ids;
    }
};

// A desk over a temporary calls folder with every seam recorded and the clock in the test's hand.
class DeskFixture : public ::testing::Test {
protected:
    // The settings, clock and session must be in place before the desk is made, because `makeDesk`
    // passes on the settings pointer and attaches the session.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        memory = std::make_unique<QSettings>(m_dir.path() + "/defaults.ini", QSettings::IniFormat);
        now = QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::systemTimeZone());
        session.setSession(ServiceSession{"ada", "tok"});
        desk = makeDesk();
    }

    std::unique_ptr<CallDesk> makeDesk()
    {
        CallDeskParts parts;
        parts.directory = callsDir();
        parts.api = api;
        parts.memory = memory.get();
        parts.clock = [this] { return now; };
        parts.presence = presence;
        parts.sounds = sounds;
        parts.focus = [this] {
            ++focusReads;
            return focusState;
        };
        parts.presenter = presenter;
        parts.bringForward = [this](const QString& app) { broughtForward << app; };
        parts.postChanged = [this] { ++posts; };
        parts.lockWaitMs = 20;
        auto d = std::make_unique<CallDesk>(parts);
        // Clearing `loggerWorks` makes the logger report failure and keep nothing, which lets a
        // test play a log that cannot be written.
        d->setLogger([this](const QString& line) {
            if (!loggerWorks)
                return false;
            loggedLines << line;
            return true;
        });
        d->setSession(&session);
        return d;
    }

    // What every desk of these tests needs and nothing more: stand-ins for the rest.
    CallDeskParts bareParts(const QString& directory = {})
    {
        CallDeskParts parts;
        parts.directory = directory.isEmpty() ? callsDir() : directory;
        parts.api = api;
        parts.memory = memory.get();
        parts.clock = [this] { return now; };
        return parts;
    }

    QString callsDir() const { return m_dir.path() + "/calls"; }
    CallBox box() const { return CallBox(callsDir()); }

    // Only builds the record; `write` puts it in the folder. Times count from the test clock: at
    // 10:00, `createdAgo` 60 and `expiresIn` 1800 give 9:59 and 10:30, and a negative `expiresIn`
    // gives a call that has already expired.
    CallRecord place(const QString& id, qint64 createdAgo = 0, qint64 expiresIn = 1800)
    {
        CallRecord r;
        r.id = id;
        r.agent = "claude";
        r.session = "s-" + id;
        r.kind = CallKind::captcha;
        r.title = "Solve the captcha";
        r.created = now.addSecs(-createdAgo);
        r.expires = now.addSecs(expiresIn);
        return r;
    }
    void write(const CallRecord& r) { ASSERT_TRUE(box().write(r)); }
    void pass() { desk->step(); }
    // The clock jumps in one go and the desk steps once, so moments in between are not seen. Use
    // several smaller advances when they matter.
    void advance(qint64 seconds)
    {
        now = now.addSecs(seconds);
        desk->step();
    }
    static void events()
    {
        // Several rounds, because an answer handled in one round may start a request whose own
        // answer is queued for the next.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    std::optional<CallAnswer> answerOf(const QString& id) const { return box().answer(id); }
    QStringList ringingIds() const
    {
        QStringList ids;
        for (const CallRecord& r : desk->ringing())
            ids << r.id;
        return ids;
    }

    // Declared first and so destroyed last, after the settings file and the desk that use the
    // folder.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> memory;
    QDateTime now;
    FixedSessionSource session;
    std::shared_ptr<ScriptedCalls> api = std::make_shared<ScriptedCalls>();
    std::shared_ptr<FakePresence> presence = std::make_shared<FakePresence>();
    std::shared_ptr<RecordingSounds> sounds = std::make_shared<RecordingSounds>();
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();
    CallFocus focusState{true, false};
    int focusReads = 0;
    QStringList broughtForward;
    int posts = 0;
    bool loggerWorks = true;
    QStringList loggedLines;
    // Declared last so that it is destroyed first, while the settings, session and clock it was
    // given still exist.
    std::unique_ptr<CallDesk> desk;
};

} // namespace corvantis::test
