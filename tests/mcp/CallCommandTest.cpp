/*
 * Runs the real command line program as a child process and checks what a calling agent would see:
 * the word on standard output, the explanation on standard error and the exit status. The child
 * keeps its calls in the fixture's home, and box() opens the same folder, so a test can also check
 * which record and answer were stored. The statuses pinned here are 0 for detected or help, 1 for
 * a refusal or a withdrawn call, 3 for timeout, 4 for cancelled and 64 for wrong usage.
 * Environment variables shorten the waits.
 */
#include "McpFixture.h"

#include "agentrecords/CallBox.h"
#include "mcp/CallCommand.h"
#include "util/SharedFile.h"

#include <QProcess>
#include <QTimeZone>
#include <QThread>

#include <csignal>

using namespace corvantis;

namespace {

class CallCommandTest : public mcp::test::McpFixture {
protected:
    // Returns once the child has started and doesn't wait for its end, so a test can send it a
    // signal meanwhile. The fixture keeps ownership of the returned process.
    QProcess* start(const QStringList& args, const QList<QPair<QString, QString>>& env = {})
    {
        auto* p = new QProcess;
        m_processes.emplace_back(p);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home());
        e.insert("CORVANTIS_CALLS", home() + "/calls");
        e.insert("CORVANTIS_CALL_NO_LAUNCH", "1");
        // Tests started from within that agent would otherwise pass the variable on, and the calls
        // would be signed "claude" where "agent" is expected.
        e.remove("CLAUDECODE");
        // The test's own variables go in last and so replace the defaults above.
        for (const auto& [k, v] : env)
            e.insert(k, v);
        p->setProcessEnvironment(e);
        p->start(CORVANTIS_MCP_BINARY, QStringList{"call"} + args);
        p->waitForStarted();
        return p;
    }
    struct Result {
        QString out;
        QString err;
        int status;
    };
    // Waits up to 30 seconds for the child to end, then collects both streams and the exit status.
    Result run(const QStringList& args, const QList<QPair<QString, QString>>& env = {})
    {
        QProcess* p = start(args, env);
        p->waitForFinished(30000);
        return {QString::fromUtf8(p->readAllStandardOutput()), QString::fromUtf8(p->readAllStandardError()), p->exitCode()};
    }
    // Opens the folder afresh on each use, so it reads what the child process left there.
    CallBox box() const { return CallBox(home() + "/calls"); }

    // Keeps the children until the fixture is destroyed; a QProcess destroyed while its child
    // still runs kills it.
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(CallCommandTest, UsageErrors)
{
    struct Case {
        QStringList args;
        QString firstLine;
    };
    // Each case pairs the words after "call" with the first line expected on standard error. A
    // title of blanks counts as missing, even with details after it.
    const Case cases[] = {
        {{}, "a call needs a title"},
        {{"-x"}, "unknown option -x"},
        {{"-k", "Fingerprint", "T"}, "unknown kind \"Fingerprint\""},
        {{"-t", "5m", "T"}, "-t takes whole minutes, not \"5m\""},
        {{"a", "b", "c"}, "too many words — quote the title and the details"},
        {{"  ", "details"}, "a call needs a title"},
        {{"-u"}, "-u needs a value"},
        {{"wait"}, "call wait needs a call id"},
        {{"wait", "a", "b"}, "call wait takes one call id and an optional -u 'CHECK'"},
        {{"wait", "a", "-k", "x"}, "call wait takes one call id and an optional -u 'CHECK'"},
        {{"cancel"}, "call cancel takes one call id"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 64) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, "error\n");
        EXPECT_TRUE(r.err.startsWith(c.firstLine + '\n')) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("usage: CorvantisMCP call [-a APP]"));
    }
    EXPECT_FALSE(QDir(home() + "/calls").exists()) << "usage errors change nothing on disk";
    // 500 is a whole number, so the words parse, but the call itself is refused. That gives status
    // 1 and not the 64 of a usage error.
    const Result refused = run({"-t", "500", "T"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "error\n");
}

// Help asked for is help given, in any of the three forms: the usage on standard output and
// success, with nothing on standard error and nothing placed.
TEST_F(CallCommandTest, HelpAskedForIsHelpGiven)
{
    // The program ends the usage with a newline that the text itself lacks.
    const QString usage = mcp::CallCommand::usage(QStringLiteral(CORVANTIS_MCP_BINARY)) + '\n';
    ASSERT_TRUE(usage.startsWith("usage: CorvantisMCP call [-a APP]"));
    const QStringList asked[] = {
        {"--help"}, {"-h"}, {"-k", "captcha", "--help"}, {"Title", "-h"}, {"wait", "--help"}, {"wait", "c_abc", "-h"},
        {"cancel", "--help"}, {"cancel", "-h"},
    };
    for (const QStringList& args : asked) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, usage);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(QDir(home() + "/calls").exists()) << "help places no call";
    // Asking for help after a mistake does not hide the mistake.
    const Result unknown = run({"-x", "--help"});
    // The words are read from left to right, so the unknown option is met before the request for
    // help.
    EXPECT_EQ(unknown.status, 64);
    EXPECT_EQ(unknown.out, "error\n");
}

TEST_F(CallCommandTest, AnUnclaimedCallIsWithdrawn)
{
    // The "--" ends the options, which makes "-x" the title. A claim time of 0 seconds lets the
    // command give up at once, as no app is there to claim the call.
    const Result r = run({"--", "-x"}, {{"CORVANTIS_CALL_CLAIM_SECONDS", "0"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "error\n");
    EXPECT_EQ(r.err, "Corvantis isn't running, so nothing rang — the call was withdrawn. Open Corvantis and call again.\n");
    const auto calls = box().all();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].record.title, "-x");
    EXPECT_EQ(calls[0].record.agent, "agent");
    // Withdrawing doesn't delete the record: it stays in the box with a cancelled answer given by
    // the agent.
    ASSERT_TRUE(calls[0].answer);
    EXPECT_EQ(calls[0].answer->outcome, CallOutcome::cancelled);
    EXPECT_EQ(calls[0].answer->on, CallSurface::agent);
}

TEST_F(CallCommandTest, ACheckThatPassesAnswersDetected)
{
    // The check fails on its first run but leaves the flag file behind, so the second run passes.
    // The test therefore needs the command to repeat its check.
    const Result r = run({"-u", "test -e " + home() + "/flag || { touch " + home() + "/flag; exit 1; }", "--agent",
                          "Codex CLI", "Press the key"},
                         {{"CORVANTIS_CALL_CLAIM_SECONDS", "60"}});
    EXPECT_EQ(r.out, "detected\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(box().all().size(), 1);
    // The name "Codex CLI" is stored in its short form.
    EXPECT_EQ(box().all()[0].record.agent, "codex");
}

TEST_F(CallCommandTest, StopSignalCancelsAndEndsTheWholeCheckGroup)
{
    const QString marker = home() + "/still-running";
    // The check sleeps far longer than the test waits, so it is still running when the signal
    // arrives.
    QProcess* p = start({"-u", "sleep 30; touch " + marker, "Hold on"}, {{"CORVANTIS_CALL_CLAIM_SECONDS", "60"}});
    // Gives the child time to place its call and start the check before it is stopped.
    QThread::msleep(1500);
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(p->exitCode(), 4);
    EXPECT_EQ(p->readAllStandardOutput(), "cancelled\n");
    const auto calls = box().all();
    ASSERT_EQ(calls.size(), 1);
    const QString id = calls[0].record.id;

    // The answered call: cancel reports the standing answer, wait returns at once.
    const Result cancel = run({"cancel", id});
    EXPECT_EQ(cancel.out, "cancelled\n");
    EXPECT_EQ(cancel.status, 4);
    // An empty check counts as none, and the standing answer ends the wait.
    EXPECT_EQ(run({"wait", id, "-u", ""}).out, "cancelled\n");
    EXPECT_EQ(run({"cancel", "c_nothere00"}).err, "No call c_nothere00.\n");
}

// Another program keeps the calls folder through the whole wait: `call cancel` says the call
// was not withdrawn and writes nothing, and the call rings on until a cancel finds it free.
TEST_F(CallCommandTest, ACancelWhileAnotherProgramKeepsTheFolderIsRefused)
{
    CallRecord r;
    r.id = "c_held";
    r.agent = "claude";
    r.title = "Hold on";
    // The command runs on the machine's clock: a call that rings whenever the test runs.
    r.created = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    r.expires = QDateTime(QDate(2100, 1, 1), QTime(9, 0), QTimeZone::utc());
    ASSERT_TRUE(box().write(r));
    {
        // The test process takes the lock that the child needs. It is held until the end of this
        // block, so the cancel after the block finds the folder free.
        const SharedFile::Lock holder(box().lockPath());
        ASSERT_TRUE(holder.held());
        const Result refused = run({"cancel", "c_held"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "error\n");
        EXPECT_EQ(refused.err, "The calls folder is busy — another program is writing it; the call was not withdrawn, "
                               "retry shortly.\n");
        // The refusal must leave the call unanswered, or it would stop ringing although the
        // command said it was not withdrawn.
        EXPECT_FALSE(box().answer("c_held"));
    }
    const Result cancel = run({"cancel", "c_held"});
    EXPECT_EQ(cancel.out, "cancelled\n");
    EXPECT_EQ(box().answer("c_held")->outcome, CallOutcome::cancelled);
}

TEST_F(CallCommandTest, ExpiryAnswersTimeout)
{
    // A minute lasts one second here, so "-t 1" runs out after a second. The claim time of 60
    // seconds keeps the withdrawal of an unclaimed call from coming first.
    const Result r = run({"-t", "1", "Quick"}, {{"CORVANTIS_CALL_MINUTE_SECONDS", "1"}, {"CORVANTIS_CALL_CLAIM_SECONDS", "60"}});
    EXPECT_EQ(r.out, "timeout\n");
    EXPECT_EQ(r.status, 3);
}

} // namespace
