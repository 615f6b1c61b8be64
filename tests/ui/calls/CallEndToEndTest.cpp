/*
 * Runs the real command line program as a child process against a desk, panel, store and fake
 * service living in the test process, with one temporary home shared between them. SetUp wires
 * these parts together, and call() starts the program with its environment pointed at the same
 * calls folder. The test's side works through the Qt event loop, so waits use qWaitFor; a blocking
 * wait for the program would also stop the desk it is waiting for. Each test then compares three
 * traces of an answer: the printed word, the exit status and the call's line in done.md.
 */
#include "calls/DeskFixture.h"
#include "fakeservice/FakeCalls.h"
#include "fakeservice/FakeService.h"
#include "store/ScheduleStore.h"
#include "support/TestVault.h"
#include "ui/calls/CallPanel.h"
#include "ui/controls/Buttons.h"

#include <QProcess>
#include <QTest>

using namespace corvantis;
using namespace corvantis::test;

// The whole road of a call: the built `CorvantisMCP call` writes it, the running desk rings it
// in the (offscreen) panel, the person answers there or on the phone through the service, or
// nobody does; the command prints the word and exits with its status, and the call's line
// lands in done.md through the store.
namespace {

class CallEndToEndTest : public ::testing::Test, protected TestVault {
protected:
    // done.md starts empty, so the lines callLines() finds were written for the test's own calls.
    CallEndToEndTest() : TestVault(Documents{{"todos.md", "- [ ] write the report | effort: 30m\n"}, {"done.md", ""}}) {}

    void SetUp() override
    {
        ASSERT_TRUE(isValid());
        m_settings = std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);

        ScheduleStoreOptions o;
        o.home = home();
        o.vaultOverride = QString();
        o.defaults = m_settings.get();
        o.eventsFile = home() + "/events.json";
        o.openLedger = false;
        m_store = std::make_unique<ScheduleStore>(o);
        m_store->start();
        // The watcher may appear only some time after start() returns; the desk is set up once the
        // store has got that far.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_store->fileWatcher() != nullptr; }, 10000));

        ASSERT_TRUE(m_service.start());
        m_service.addUser("ada", "tok");
        m_calls = std::make_unique<FakeCalls>(m_service);
        m_calls->setDevices("ada", 1);
        m_session.setSession(ServiceSession{"ada", "tok"});

        CallDeskParts parts;
        parts.directory = callsDir();
        parts.api = std::make_shared<CallsAPI>([this] { return m_service.baseUrl(); });
        parts.memory = m_settings.get();
        // The presence object is shared with the test, which can lock the screen later by changing
        // its value.
        parts.presence = m_presence;
        parts.sounds = std::make_shared<SilentCallSounds>();
        parts.postChanged = [] {};
        m_desk = std::make_unique<CallDesk>(parts);
        m_panel = std::make_shared<CallPanelController>(m_desk.get());
        m_panel->screenArea = [] { return QRect(0, 0, 1280, 800); };
        m_desk->setPresenter(m_panel);
        // Comes last, once the presenter is in place. The log is built on a plain pointer to the
        // store, so the store has to outlive the desk; TearDown resets them in that order.
        m_desk->configure(CallDesk::logInto(m_store.get()), &m_session);
    }
    void TearDown() override
    {
        // A test that stopped at a failed assertion may leave its program waiting for an answer;
        // it is killed before the desk and the folder go away.
        for (auto& p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        m_desk.reset();
        m_panel.reset();
        m_store.reset();
    }

    QString callsDir() const { return home() + "/calls"; }

    // Starts the program and returns a pointer that stays valid for the rest of the test:
    // m_processes owns the object on the heap, and growing the vector moves only the owners. The
    // check on starting is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    QProcess* call(const QStringList& args, const QList<QPair<QString, QString>>& env = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home());
        e.insert("CORVANTIS_CALLS", callsDir());
        e.insert("CORVANTIS_CALL_NO_LAUNCH", "1");
        // Both variables may be inherited from the session that runs the tests; without them the
        // outcome cannot depend on where that is.
        e.remove("CLAUDECODE");
        e.remove("DBUS_SESSION_BUS_ADDRESS");
        // Applied last, so a test may replace any of the values above.
        for (const auto& [k, v] : env)
            e.insert(k, v);
        p->setProcessEnvironment(e);
        p->start(CORVANTIS_MCP_BINARY, QStringList{"call"} + args);
        EXPECT_TRUE(p->waitForStarted(5000));
        m_processes.push_back(std::move(p));
        return m_processes.back().get();
    }

    // Runs the event loop (the desk, the store, the service) until the command ends.
    bool finished(QProcess* p, int ms = 30000)
    {
        return QTest::qWaitFor([&] { return p->state() == QProcess::NotRunning; }, ms);
    }

    QStringList callLines() const
    {
        QStringList out;
        for (const QString& line : QString::fromUtf8(get("done.md")).split('\n')) {
            if (line.startsWith("> call "))
                out << line;
        }
        return out;
    }

    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ScheduleStore> m_store;
    FakeService m_service;
    std::unique_ptr<FakeCalls> m_calls;
    FixedSessionSource m_session;
    std::shared_ptr<FakePresence> m_presence = std::make_shared<FakePresence>();
    std::unique_ptr<CallDesk> m_desk;
    std::shared_ptr<CallPanelController> m_panel;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(CallEndToEndTest, AnAnswerInThePanelEndsTheCallWithItsWord)
{
    QProcess* agent = call({"-k", "captcha", "--agent", "claude", "Solve the captcha", "It is in the browser"});
    // The panel pointer is null until a call rings, so it is tested before the rows are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel->panel() && !m_panel->panel()->view()->rows().isEmpty(); }, 15000))
        << agent->readAllStandardError().toStdString();
    CallRow* row = m_panel->panel()->view()->rows().first();
    EXPECT_EQ(row->record().title, "Solve the captcha");
    EXPECT_TRUE(m_panel->panel()->isVisible());
    row->doneButton()->click();

    ASSERT_TRUE(finished(agent));
    EXPECT_EQ(agent->readAllStandardOutput(), "done\n");
    EXPECT_EQ(agent->exitCode(), 0);
    // The command may end before the store has written the line, hence the separate wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !callLines().isEmpty(); }, 5000));
    const QStringList lines = callLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("Solve the captcha | by: claude | kind: captcha | answered: mac")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("| outcome: done")) << lines[0].toStdString();
    EXPECT_FALSE(m_panel->panel()) << "the panel goes with the last call";

    QProcess* second = call({"Press the key"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel->panel() && !m_panel->panel()->view()->rows().isEmpty(); }, 15000));
    m_panel->panel()->view()->rows().first()->cantButton()->click();
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second->readAllStandardOutput(), "cant\n");
    EXPECT_EQ(second->exitCode(), 2);
}

TEST_F(CallEndToEndTest, AnAwayPersonsCallIsHandedToTheServiceAndAnsweredThere)
{
    m_presence->value.locked = true;
    QProcess* agent = call({"-k", "touch_id", "--agent", "codex", "Approve with Touch ID"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_calls->ids().isEmpty(); }, 15000)) << "the call reaches the service";
    const QString id = m_calls->ids().first();
    EXPECT_EQ(m_calls->call(id)->body.value("title").toString(), "Approve with Touch ID");
    // The phone answers only after the desk is polling and the hand-over is noted in the call's
    // record; otherwise the answer could arrive before the path under test is in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_desk->isInFlight("poll:" + id); }, 10000)) << "and is polled there";
    ASSERT_TRUE(QTest::qWaitFor([&] { return CallBox(callsDir()).record(id)->phoned.has_value(); }, 10000));
    ASSERT_TRUE(m_calls->answerOnPhone(id, "done"));

    ASSERT_TRUE(finished(agent));
    EXPECT_EQ(agent->readAllStandardOutput(), "done\n");
    EXPECT_EQ(agent->exitCode(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !callLines().isEmpty(); }, 5000));
    EXPECT_TRUE(callLines().first().contains("| answered: phone")) << callLines().first().toStdString();
    // An absent request cannot be waited for, so a wrong report gets 300 ms to show up.
    QTest::qWait(300);
    EXPECT_TRUE(m_service.requests("POST", "/v1/calls/" + id + "/resolve").isEmpty())
        << "an answer the phone gave is not reported back";
}

TEST_F(CallEndToEndTest, ACallNobodyAnswersTimesOut)
{
    // One minute lasts 3 seconds here, so the call expires after 3 s; a real minute would outlast
    // the 30 s that finished() allows.
    QProcess* agent = call({"-t", "1", "Read the code aloud"}, {{"CORVANTIS_CALL_MINUTE_SECONDS", "3"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel->panel() != nullptr; }, 15000));
    ASSERT_TRUE(finished(agent));
    EXPECT_EQ(agent->readAllStandardOutput(), "timeout\n");
    EXPECT_EQ(agent->exitCode(), 3);
    const auto calls = CallBox(callsDir()).all();
    ASSERT_EQ(calls.size(), 1);
    ASSERT_TRUE(calls[0].answer);
    EXPECT_EQ(calls[0].answer->outcome, CallOutcome::timeout);
    EXPECT_EQ(calls[0].answer->at, calls[0].record.expires) << "answered at its expiry";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !callLines().isEmpty(); }, 5000));
    EXPECT_TRUE(callLines().first().endsWith("| outcome: timeout")) << callLines().first().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel->panel() == nullptr; }, 5000));
    EXPECT_TRUE(m_calls->ids().isEmpty()) << "someone at the desktop was never phoned for it";
}

} // namespace
