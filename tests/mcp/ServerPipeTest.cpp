/*
 * Runs the real server executable in a home folder of its own and checks what can be seen from
 * outside: output, exit status and files. runServer() writes the whole input, closes it and
 * collects the result, so each run covers one full life of the process from start to end of input.
 * The tests cover request handling, the cleaning done at start, the choice of vault and the hook
 * modes. State passes from one run to the next only through files under home(), which the hook
 * test relies on.
 */
#include "McpFixture.h"

#include <QJsonDocument>
#include <QProcess>

namespace {

// Runs the real executable with its own home folder and returns what it printed.
struct ProcessRun {
    QByteArray out;
    QByteArray err;
    int status = -1;
};

// The entries of env are laid over the test environment, so a test can add or replace single
// variables. The input goes in as one piece, and the exit code is read after the wait.
ProcessRun runServer(const QString& home, const QStringList& args, const QByteArray& input,
              const QList<QPair<QString, QString>>& env = {})
{
    QProcess p;
    QProcessEnvironment e = corvantis::test::programEnvironment(home);
    for (const auto& [k, v] : env)
        e.insert(k, v);
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(CORVANTIS_MCP_BINARY), args);
    p.write(input);
    // End of input is what makes the server finish; with the channel open it would keep waiting
    // for requests.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.readAllStandardOutput(), p.readAllStandardError(), p.exitCode()};
}

class ServerPipeTest : public corvantis::mcp::test::McpFixture {};

TEST_F(ServerPipeTest, MalformedLinesGetNoReplyAndTheServerGoesOn)
{
    // Unanswered are the text that isn't JSON, the batch array, the object without a method, the
    // blank lines and the bare number. Request 3 is answered despite the spaces and CR around it,
    // and request 4 although no newline ends it.
    const QByteArray input = "not json\n[{\"id\":1,\"method\":\"tools/list\"}]\n{\"id\":2}\n\r\n  \n7\n"
                             "  {\"id\":3,\"method\":\"tools/list\"}  \r\n"
                             "{\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"get_task\",\"arguments\":{\"title\":\"x\"}}}";
    const ProcessRun r = runServer(home(), {QStringLiteral("--stdio")}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.isEmpty());
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 3) << r.out.constData(); // two replies and the empty piece after the last "\n"
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value("id"), QJsonValue(3));
    const QJsonObject last = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(last.value("id"), QJsonValue(4));
    EXPECT_EQ(text(last.value("result").toObject()), "No task matching \"x\" found");
}

// A request line past the reader's cap is dropped as unparsable, without a reply, however
// well formed it is; the requests after it are answered.
TEST_F(ServerPipeTest, ALineTooLongToReadIsDroppedAndTheNextIsAnswered)
{
    QByteArray huge = "{\"id\":1,\"method\":\"tools/list\",\"params\":{\"pad\":\"";
    huge += QByteArray(40 * 1024 * 1024, 'x');
    huge += "\"}}\n";
    // The last piece is the first 100 bytes of the long request: a cut-off JSON object without a
    // newline, which gets no reply either. That leaves the answer to request 2 and the empty piece
    // after its newline.
    const ProcessRun r = runServer(home(), {}, huge + "{\"id\":2,\"method\":\"tools/list\"}\n" + huge.left(100));
    EXPECT_EQ(r.status, 0);
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 2) << r.out.left(200).constData();
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value("id"), QJsonValue(2));
}

TEST_F(ServerPipeTest, EndOfInputEndsQuietly)
{
    const ProcessRun r = runServer(home(), {}, QByteArray());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.isEmpty());
}

TEST_F(ServerPipeTest, StartingClearsStaleTemporariesOfOurWritesFromTheVault)
{
    ASSERT_TRUE(QDir().mkpath(home() + "/scheduler"));
    // The first two names have a part between the document name and .tmp and are to be cleared.
    // The third has none, so it doesn't fit the pattern and must stay.
    for (const char* name : {"/scheduler/.todos.md.7f3a.tmp", "/scheduler/.done.md.1.tmp", "/scheduler/.todos.md.tmp"}) {
        QFile f(home() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The input is empty, so the cleaning has to happen at start and not as part of a request.
    const ProcessRun r = runServer(home(), {}, QByteArray());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(QDir(home() + "/scheduler").entryList(QDir::Files | QDir::Hidden), QStringList{".todos.md.tmp"});
}

TEST_F(ServerPipeTest, AnotherVaultInTheEnvironmentIsIgnored)
{
    ASSERT_TRUE(QDir().mkpath(home() + "/scheduler"));
    QFile f(home() + "/scheduler/todos.md");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("- [ ] Home task\n");
    f.close();
    // The task exists only under home()/scheduler, and the folder named by the variable is never
    // created. Finding the task therefore shows which vault was read.
    const ProcessRun r = runServer(home(), {},
                            "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"get_task\",\"arguments\":{\"title\":\"Home\"}}}\n",
                            {{"CORVANTIS_VAULT", home() + "/elsewhere"}});
    EXPECT_TRUE(r.out.contains("- [ ] Home task")) << r.out.constData();
}

TEST_F(ServerPipeTest, HookModesRecordOnlyWhatTheyShouldAndStaySilent)
{
    // Each timed session has a file here named after its id, so s1 gives s1.json. Whether that
    // file exists tells whether the event was recorded.
    const QString clock = home() + "/.local/share/Corvantis/agent-clock/";
    auto event = [](const char* name, const char* session) {
        return QByteArray("{\"hook_event_name\":\"") + name + "\",\"session_id\":\"" + session + "\"}";
    };
    ProcessRun r = runServer(home(), {"hook", "beat", "extra"}, event("UserPromptSubmit", "s1"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(QFile::exists(clock + "s1.json")) << "a prompt always counts";

    r = runServer(home(), {"hook", "beat"}, event("PostToolUse", "s2"));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(QFile::exists(clock + "s2.json")) << "no declared task, nothing to time";

    QFile log(home() + "/.corvantis-agent-log.json");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // The first title holds a brace, a bracket and an escaped quote, so cutting the log at such
    // characters without regard to strings would lose the s2 entry after it. The time is the real
    // one, because the server is another process and can't see the fixture's clock.
    log.write(QByteArray("[{\"kind\":\"started\",\"session\":\"s9\",\"client\":\"claude-code\",\"title\":\"x}]\\\",{\",\"at\":1},"
                         "{\"kind\":\"started\",\"session\":\"s2\",\"client\":\"claude-code\",\"title\":\"T\",\"at\":")
              + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "}]");
    log.close();
    r = runServer(home(), {"hook", "beat"}, event("PostToolUse", "s2"));
    EXPECT_TRUE(QFile::exists(clock + "s2.json")) << "a session with an open declaration is timed";

    // Only the session's own entries count, wherever else its name stands in the log: here as
    // another session's client, between the declaration and its release.
    const QByteArray now = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    // Opening with WriteOnly empties the file, so the entries of the step before are gone.
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // All three entries carry the same time, so time alone can't tell that the release follows the
    // declaration. The "[" in the middle title has no partner and must be read as plain text.
    log.write("[{\"kind\":\"started\",\"session\":\"s4\",\"client\":\"claude-code\",\"title\":\"A\",\"at\":" + now
              + "},\n {\"kind\":\"started\",\"session\":\"s8\",\"client\":\"s4\",\"title\":\"see [\",\"at\":"
              + now + "},\n {\"kind\":\"released\",\"session\":\"s4\",\"client\":\"claude-code\",\"title\":\"A\",\"at\":" + now
              + "}]");
    log.close();
    r = runServer(home(), {"hook", "beat"}, event("PostToolUse", "s4"));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(QFile::exists(clock + "s4.json")) << "the declaration was released";

    // Reply mode has to end with status 0 and print nothing both for input that isn't JSON and for
    // a session that declared no task.
    for (const QByteArray& input : {QByteArray("not json"), event("Stop", "s3")}) {
        r = runServer(home(), {"hook", "reply"}, input);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.isEmpty());
    }
}

} // namespace
