/*
 * Feeds raw request lines to the JSON-RPC handler and checks the reply lines together with the
 * files left in the temporary home. A request passes from JsonRpc to the tool it names, whose
 * result comes back as text inside the reply; the earlier tests stay with framing and routing, the
 * later ones follow a tool call down to the vault and the agents' shared files. Each feed builds a
 * new JsonRpc, so what lasts from one request to the next, such as the agent name, lives in the
 * shared server values or on disk. The lock tests hold a lock within an inner scope and repeat or
 * follow up the call once that scope has ended.
 */
#include "McpFixture.h"

#include "mcp/JsonRpc.h"
#include "mcp/ToolCatalogue.h"
#include "agentrecords/AgentLog.h"
#include "agentrecords/AgentOutbox.h"
#include "agentrecords/CallBox.h"
#include "agentrecords/McpEvents.h"
#include "mcp/VaultAccess.h"
#include "records/CompletionJournal.h"
#include "support/TestEnvironment.h"
#include "util/SharedFile.h"
#include "util/VaultLock.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

using namespace corvantis::mcp;

namespace {

class JsonRpcTest : public corvantis::mcp::test::McpFixture {
protected:
    // Sends all the lines through one JsonRpc and returns its replies in order. A line that gets
    // no answer adds nothing, so the size of the list tells how many were answered.
    QList<QJsonObject> feed(const QList<QByteArray>& lines)
    {
        QList<QJsonObject> replies;
        JsonRpc rpc([&](const QByteArray& line) {
            // The two checks together put the only line break at the end. A break inside the JSON
            // would cut the message in two for a client that reads line by line.
            EXPECT_TRUE(line.endsWith('\n'));
            EXPECT_EQ(line.count('\n'), 1) << "a reply is exactly one line";
            // A reply that doesn't parse as an object is kept as an empty one, so it still counts
            // and the caller's checks on its fields fail.
            replies.append(QJsonDocument::fromJson(line).object());
        });
        for (const QByteArray& l : lines)
            rpc.handleLine(l);
        return replies;
    }
    // For requests that must be answered exactly once. With no reply, value(0) gives an empty
    // object instead of reading past the list, and the test carries on to its other checks.
    QJsonObject one(const QByteArray& line)
    {
        const auto r = feed({line});
        EXPECT_EQ(r.size(), 1) << line.constData();
        return r.value(0);
    }
};

// None of these ten lines is answered, not even with an error. An unknown method is dropped only
// because it carries no id; RoutingErrors sends one with an id and gets -32601. The initialized
// notification stays unanswered even when it does carry an id.
TEST_F(JsonRpcTest, DropsLinesThatAreNoRequestObjects)
{
    EXPECT_TRUE(feed({"", "   \t ", "not json", "[1,2]", "42", "\"text\"", "{\"id\":1}",
                      "{\"id\":1,\"method\":5}", "{\"method\":\"nope\"}",
                      "{\"id\":9,\"method\":\"notifications/initialized\"}"})
                    .isEmpty());
}

TEST_F(JsonRpcTest, InitializeAnswersWithTheRequestIdAndNamesTheAgent)
{
    // The blank before the object and the tab after it must not keep the line from being parsed.
    QJsonObject r = one(" {\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"clientInfo\":{\"name\":\"Claude Code\"}}}\t");
    // Compared as a JSON value, so the id has to come back as the number 1 and not as the text
    // "1".
    EXPECT_EQ(r.value("id"), QJsonValue(1));
    const QJsonObject result = r.value("result").toObject();
    EXPECT_EQ(result.value("protocolVersion").toString(), "2024-11-05");
    EXPECT_EQ(result.value("capabilities").toObject(), QJsonObject({{"tools", QJsonObject()}}));
    EXPECT_EQ(result.value("serverInfo").toObject().value("name").toString(), "corvantis");
    EXPECT_EQ(result.value("serverInfo").toObject().value("version").toString(), "1.48.0");
    EXPECT_TRUE(result.value("instructions").isString());
    // "Claude Code" is shortened to "claude". Other names are put in lower case with hyphens for
    // blanks, as "My Tool 2" shows below, which would have given "claude-code".
    EXPECT_EQ(values().agentName, "claude");

    r = one("{\"id\":\"abc\",\"method\":\"initialize\"}");
    EXPECT_EQ(r.value("id"), QJsonValue("abc"));
    EXPECT_EQ(values().agentName, "agent") << "a later initialize without a name renames the agent";

    // An initialize without an id is still answered, unlike an unknown method without one, and the
    // reply then has no id member at all.
    r = one("{\"method\":\"initialize\",\"params\":{\"clientInfo\":{\"name\":\"My Tool 2\"}}}");
    EXPECT_FALSE(r.contains("id"));
    EXPECT_EQ(values().agentName, "my-tool-2");

    // An id of null is not the same as no id: it has to be sent back as null. Hence the separate
    // check for the key, before its value is looked at.
    r = one("{\"id\":null,\"method\":\"initialize\"}");
    EXPECT_TRUE(r.contains("id"));
    EXPECT_TRUE(r.value("id").isNull());
}

TEST_F(JsonRpcTest, RoutingErrors)
{
    // One request line with the error code and the message it must bring back.
    struct Case {
        QByteArray line;
        int code;
        QString message;
    };
    // -32602 stands for bad parameters: the name is absent or isn't text. An empty text is still a
    // name, so it counts as an unknown tool with -32601. Tool names are matched by exact case,
    // which is why LIST_TASKS isn't found.
    const Case cases[] = {
        {"{\"id\":1,\"method\":\"tools/call\"}", -32602, "Missing tool name"},
        {"{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":7}}", -32602, "Missing tool name"},
        {"{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"nope\"}}", -32601, "Unknown tool: nope"},
        {"{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"LIST_TASKS\"}}", -32601, "Unknown tool: LIST_TASKS"},
        {"{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"\"}}", -32601, "Unknown tool: "},
        {"{\"id\":1,\"method\":\"resources/list\"}", -32601, "Method not found: resources/list"},
    };
    for (const Case& c : cases) {
        const QJsonObject r = one(c.line);
        EXPECT_EQ(r.value("jsonrpc").toString(), "2.0");
        // A reply without an error object reads as code 0 here, which matches none of the rows.
        EXPECT_EQ(r.value("error").toObject().value("code").toInt(), c.code) << c.line.constData();
        EXPECT_EQ(r.value("error").toObject().value("message").toString(), c.message);
        EXPECT_FALSE(r.contains("result"));
    }
}

// A ping is answered with an empty result, as clients checking the server expect.
TEST_F(JsonRpcTest, PingIsAnsweredWithAnEmptyResult)
{
    const QJsonObject r = one("{\"jsonrpc\":\"2.0\",\"id\":\"p-1\",\"method\":\"ping\"}");
    EXPECT_EQ(r.value("id").toString(), "p-1");
    EXPECT_EQ(r.value("result").toObject(), QJsonObject());
    EXPECT_FALSE(r.contains("error"));
}

// Arguments given as a list are taken as no arguments, not as a protocol error. The call still
// reaches get_task, which then misses its title.
TEST_F(JsonRpcTest, ToolsCallWithListArgumentsRunsWithoutArguments)
{
    const QJsonObject r = one("{\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"get_task\",\"arguments\":[\"x\"]}}");
    EXPECT_EQ(text(r.value("result").toObject()), "Error: title is required");
    // A tool's complaint about its arguments is an ordinary result whose text begins with
    // "Error:". The refusals for a held lock, further down, do set isError.
    EXPECT_FALSE(r.value("result").toObject().contains("isError"));
}

TEST_F(JsonRpcTest, CatalogueListsTheToolsInOrderWithTheirSchemas)
{
    const QJsonArray list = one("{\"id\":3,\"method\":\"tools/list\"}").value("result").toObject().value("tools").toArray();
    // The order is part of the check. A tool added, removed or moved in the catalogue needs the
    // same change here, and the index used at the end of this test depends on it too.
    const QStringList expected = {"list_tasks", "get_task", "add_learning", "read_learned", "add_idea", "add_task",
                                  "update_task_notes", "complete_task", "uncomplete_task", "remove_task",
                                  "read_memory", "read_done_log", "update_memory", "set_capacity",
                                  "write_briefing", "set_project", "set_reminder", "set_block", "start_task",
                                  "unstart_task", "list_peers", "assign_task", "call_user", "get_call",
                                  "resolve_call"};
    // Has to stop the test on a mismatch, since the loop uses the reply's index for the expected
    // names as well.
    ASSERT_EQ(list.size(), expected.size());
    QHash<QString, QJsonObject> schema;
    for (int i = 0; i < list.size(); ++i) {
        const QJsonObject tool = list[i].toObject();
        EXPECT_EQ(tool.value("name").toString(), expected[i]);
        EXPECT_FALSE(tool.value("description").toString().isEmpty());
        schema.insert(expected[i], tool.value("inputSchema").toObject());
        EXPECT_EQ(schema[expected[i]].value("type").toString(), "object");
        // The same index reaches into the server's own table, so the reply must follow the table's
        // order and every listed tool must have something to run.
        EXPECT_TRUE(tools()[i].handler) << expected[i].toStdString();
    }
    // Tools without arguments still carry a schema with empty properties, and leave "required" out
    // instead of listing nothing under it.
    for (const char* name : {"read_learned", "read_memory", "list_peers"}) {
        EXPECT_EQ(schema[name].value("properties").toObject(), QJsonObject()) << name;
        EXPECT_FALSE(schema[name].contains("required")) << name;
    }
    for (const char* name : {"list_tasks", "read_done_log"})
        EXPECT_FALSE(schema[name].contains("required")) << name;
    // A tool or property that isn't there gives an empty object, so a misspelt name fails the
    // comparison below and doesn't crash.
    auto prop = [&](const char* tool, const char* p) {
        return schema[tool].value("properties").toObject().value(p).toObject();
    };
    // set_block accepts the empty text besides the three blocks; add_task doesn't offer it.
    EXPECT_EQ(prop("set_block", "block").value("enum").toArray(), QJsonArray({"deep", "light", "admin", ""}));
    EXPECT_EQ(prop("add_task", "block").value("enum").toArray(), QJsonArray({"deep", "light", "admin"}));
    // The time may be null but is still required, so a caller has to send the null and can't just
    // leave the argument out.
    EXPECT_EQ(prop("set_reminder", "at").value("type").toArray(), QJsonArray({"string", "null"}));
    EXPECT_EQ(schema["set_reminder"].value("required").toArray(), QJsonArray({"title", "at"}));
    EXPECT_EQ(prop("add_task", "notes").value("items").toObject(), QJsonObject({{"type", "string"}}));
    EXPECT_EQ(prop("call_user", "timeout_minutes").value("type").toString(), "number");
    EXPECT_EQ(prop("call_user", "urgent").value("type").toString(), "boolean");
    EXPECT_EQ(prop("call_user", "kind").value("enum").toArray(),
              QJsonArray({"captcha", "touch_id", "password", "id_check", "security_key", "phone_approval", "other"}));
    EXPECT_EQ(prop("call_user", "details").value("description").toString(),
              "Where to find it, 200 characters or fewer (\"Stripe login tab in Firefox\"). Shows on the lock screen");
    // Index 16 is set_reminder in the list above. Only the first 60 characters are compared, so
    // the rest of the description may change freely.
    EXPECT_EQ(list[16].toObject().value("description").toString().left(60),
              "Set or clear when Corvantis reminds the person about an EXIS");
}

// Text arguments reach the files only as text a line can hold: a NUL becomes a blank, as line
// breaks do, and half of a surrogate pair is replaced. The reply quotes what was written.
TEST_F(JsonRpcTest, ArgumentsAreCleanTextAndTheReplyQuotesWhatWasWritten)
{
    const QJsonObject r = one(R"({"id":1,"method":"tools/call","params":{"name":"add_task","arguments":)"
                              R"({"title":"pay\u0000rent \ud800 now","project":"h\u0000me","notes":["a\u0000b","\udc01"]}}})");
    const QString reply = text(r.value("result").toObject());
    const QByteArray written = corvantis::test::readFile(vault("todos.md"));
    EXPECT_FALSE(written.contains('\0'));
    const QStringList lines = QString::fromUtf8(written).split(u'\n');
    // Five lines and the empty piece after the last line break make six. The test stops here on
    // any other number, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 6) << written.constData();
    EXPECT_EQ(lines[5], "");
    EXPECT_TRUE(lines[2].startsWith(QString::fromUtf8("- [ ] pay rent \uFFFD now | project: h me | by: "))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "  a b");
    EXPECT_EQ(lines[4], QString::fromUtf8("  \uFFFD"));
    // Built from the line read back from the file, so the reply has to match all that was written,
    // including the fields after the agent's name.
    EXPECT_EQ(reply, "Added: " + lines[2] + " (2 notes)");
}

// Another writer (the app, or a second server) keeps the vault locked for longer than the server
// waits: every editing tool refuses with an error result that says so and writes nothing; once
// the lock is let go, each goes through.
TEST_F(JsonRpcTest, EditingToolsRefuseWhileAnotherWriterHoldsTheVault)
{
    // Keeps the wait short, since each refused call below first sits out this time.
    values().lockWaitMs = 50;
    QDir().mkpath(home() + "/scheduler");
    ASSERT_TRUE(corvantis::test::writeFile(vault("todos.md"), "# Todos\n- [ ] Alpha\n"));
    ASSERT_TRUE(corvantis::test::writeFile(vault("done.md"), "# Done\n"));
    ASSERT_TRUE(corvantis::test::writeFile(vault("memory.md"), "# Memory\n\n## Settings\ndaily_capacity: 4h\n"));
    // Takes the bytes of the four documents for comparison before and after a call. ideas.md isn't
    // set up by this test, but is included so that a refused add_idea that wrote text there would
    // show.
    const auto documents = [this] {
        QList<QByteArray> all;
        for (const char* name : {"todos.md", "done.md", "memory.md", "ideas.md"})
            all.append(corvantis::test::readFile(vault(name)));
        return all;
    };
    // Between them the calls change all four documents: add_task the task list, complete_task the
    // list and the done log, set_capacity the memory and add_idea the ideas.
    const QByteArray calls[] = {
        R"({"id":1,"method":"tools/call","params":{"name":"add_task","arguments":{"title":"Beta"}}})",
        R"({"id":2,"method":"tools/call","params":{"name":"complete_task","arguments":{"title":"Alpha"}}})",
        R"({"id":3,"method":"tools/call","params":{"name":"set_capacity","arguments":{"capacity":"6h"}}})",
        R"({"id":4,"method":"tools/call","params":{"name":"add_idea","arguments":{"body":"an idea"}}})",
    };
    const QList<QByteArray> before = documents();
    {
        // Lives only until the end of this block. The second round of calls below relies on the
        // lock being free by then.
        const corvantis::VaultLock holder(home() + "/scheduler");
        ASSERT_TRUE(holder.held());
        for (const QByteArray& call : calls) {
            SCOPED_TRACE(call.constData());
            const QJsonObject result = one(call).value("result").toObject();
            EXPECT_TRUE(result.value("isError").toBool());
            EXPECT_EQ(text(result), "Error: the vault is busy — another program is writing it; nothing was written, retry shortly");
            EXPECT_EQ(documents(), before);
        }
        // A single "Alpha" also shows that the refused complete_task left the task where it was.
        EXPECT_EQ(text(one(R"({"id":5,"method":"tools/call","params":{"name":"list_tasks","arguments":{}}})")
                           .value("result").toObject()).count("Alpha"), 1)
            << "reading tools do not wait for the lock";
    }
    for (const QByteArray& call : calls) {
        SCOPED_TRACE(call.constData());
        // Taken anew for each call, because every call in this round changes something.
        // complete_task can still find Alpha, as its refused attempt didn't tick it.
        const QList<QByteArray> was = documents();
        const QJsonObject result = one(call).value("result").toObject();
        EXPECT_FALSE(result.value("isError").toBool()) << text(result).toStdString();
        EXPECT_NE(documents(), was);
    }
    EXPECT_TRUE(corvantis::test::readFile(vault("done.md")).contains("- [x] Alpha"));
    // A completion writes two documents and keeps a note until both are done. With no note
    // pending, the next call has nothing to finish.
    EXPECT_FALSE(corvantis::CompletionJournal::pending(home() + "/scheduler"));
}

// Another program keeps one of the agents' shared files locked past the server's wait. A tool
// whose whole work is that file (a call, its answer, a hand-off) refuses with an error in the vault's words
// and writes nothing; a tool whose entry there follows its vault write (the agent log, the
// app's events) keeps the entry and writes it with the next call once the file is free.
// Nothing is written unlocked, and nothing is lost.
TEST_F(JsonRpcTest, AgentsSharedFilesRefuseOrKeepWhileAnotherWriterHoldsThem)
{
    using corvantis::SharedFile::Lock;
    values().lockWaitMs = 50;
    // Points the tools at the same calls folder that the CallBox objects of this test read and
    // write.
    const corvantis::test::ScopedEnv callsFolder("CORVANTIS_CALLS", (home() + "/calls").toUtf8());
    QDir().mkpath(home() + "/scheduler");
    ASSERT_TRUE(corvantis::test::writeFile(vault("todos.md"), "# Todos\n- [ ] Alpha\n"));
    // The assign_task row hands its task to Ana by name, so the cache has to know a peer called
    // that.
    ASSERT_TRUE(corvantis::test::writeFile(corvantis::AgentOutbox::PeerCache::path(), R"([{"id":"p1","name":"Ana"}])"));
    // Counts the entries by parsing the file, which leaves them in place. A file that is missing
    // or empty counts as 0.
    const auto eventCount = [] {
        return int(QJsonDocument::fromJson(corvantis::test::readFile(corvantis::McpEvents::path())).array().size());
    };
    // A call of another session that rings, for resolve_call to withdraw.
    corvantis::CallRecord ringing;
    ringing.id = "c_other";
    ringing.agent = "codex";
    ringing.session = "another-session";
    ringing.title = "Approve the other deploy";
    ringing.created = corvantis::Clock::current().now();
    // Both times come from the pinned clock: created at 09:30, the call runs out at 10:30 and
    // can't expire while the test runs.
    ringing.expires = ringing.created.addSecs(3600);
    ASSERT_TRUE(corvantis::CallBox(home() + "/calls").write(ringing));
    // One tool and the shared file it depends on. The count must stay the same while the lock is
    // held and rise by exactly one after the follow-up call.
    struct Case {
        const char* name;
        QString lockPath;
        QByteArray call;
        QString refusal; // empty: the tool goes through and its entry waits for the next call
        std::function<int()> count;
    };
    // The calls folder has one lock file of its own, which two rows share; the other files are
    // each locked through a sidecar next to them.
    const Case cases[] = {
        {"call_user", home() + "/calls/.lock",
         R"({"id":1,"method":"tools/call","params":{"name":"call_user","arguments":{"title":"Approve the deploy"}}})",
         "Error: the calls folder is busy — another program is writing it; nothing is ringing, retry shortly",
         [this] { return int(corvantis::CallBox(home() + "/calls").all().size()); }},
        {"resolve_call", home() + "/calls/.lock",
         R"({"id":5,"method":"tools/call","params":{"name":"resolve_call","arguments":{"id":"c_other","outcome":"cancelled"}}})",
         "Error: the calls folder is busy — another program is writing it; nothing was answered, retry shortly",
         [this] { return int(corvantis::CallBox(home() + "/calls").answer("c_other").has_value()); }},
        {"assign_task", Lock::sidecar(corvantis::AgentOutbox::path()),
         R"({"id":2,"method":"tools/call","params":{"name":"assign_task","arguments":{"peer":"Ana","title":"Review"}}})",
         "Error: the hand-off outbox is busy — another program is writing it; nothing was queued, retry shortly",
         [] { return int(corvantis::AgentOutbox::pending().size()); }},
        {"start_task", Lock::sidecar(corvantis::AgentLog::path()),
         R"({"id":3,"method":"tools/call","params":{"name":"start_task","arguments":{"title":"Alpha"}}})", {},
         [] { return int(corvantis::AgentLog::entries().size()); }},
        {"add_task", Lock::sidecar(corvantis::McpEvents::path()),
         R"({"id":4,"method":"tools/call","params":{"name":"add_task","arguments":{"title":"Beta"}}})", {}, eventCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read per row, since the rows share one home and leave records behind. call_user, for
        // example, starts at 1 because of the ringing call and ends at 2.
        const int before = c.count();
        {
            const Lock holder(c.lockPath);
            ASSERT_TRUE(holder.held());
            const QJsonObject result = one(c.call).value("result").toObject();
            if (c.refusal.isEmpty()) {
                EXPECT_FALSE(result.value("isError").toBool()) << text(result).toStdString();
                // The call was answered as a success although its entry is still waiting. The
                // entry has to outlast the JsonRpc that took the call, because the follow-up goes
                // through a new one.
                EXPECT_EQ(AgentRecordBacklog::size(), 1);
            } else {
                EXPECT_TRUE(result.value("isError").toBool());
                EXPECT_EQ(text(result), c.refusal);
            }
            EXPECT_EQ(c.count(), before);
        }
        // A refused call is simply sent again. For a kept entry the follow-up is list_tasks, which
        // adds no entry of its own, so the rise by one can only come from the entry that waited.
        const QByteArray next = c.refusal.isEmpty()
            ? QByteArray(R"({"id":9,"method":"tools/call","params":{"name":"list_tasks","arguments":{}}})")
            : c.call;
        const QJsonObject result = one(next).value("result").toObject();
        EXPECT_FALSE(result.value("isError").toBool()) << text(result).toStdString();
        // Exactly one more: the kept entry isn't written twice, and the refused attempt left
        // nothing behind.
        EXPECT_EQ(c.count(), before + 1);
        EXPECT_EQ(AgentRecordBacklog::size(), 0);
    }
}

// A completion whose server was killed after the tick and before the log entry left its note:
// the next server to touch the vault logs the entry, even for a tool that only reads.
TEST_F(JsonRpcTest, ACompletionCutBeforeItsLogEntryIsFinishedByTheNextCall)
{
    // Any call finishes it, whether its reply is built as a tree or its text is streamed.
    for (const char* tool : {"read_done_log", "list_tasks", "read_memory"}) {
        SCOPED_TRACE(tool);
        // Each round puts both documents back, so that every tool meets the same unfinished
        // completion and not one already repaired by the tool before it.
        QDir().mkpath(home() + "/scheduler");
        ASSERT_TRUE(corvantis::test::writeFile(vault("todos.md"), "# Todos\n- [x] Alpha | by: claude\n"));
        ASSERT_TRUE(corvantis::test::writeFile(vault("done.md"), "# Done\n\n## 2026-03-10\n- [x] Earlier | at: 08:00\n"));
        corvantis::CompletionJournal::Entry cut;
        cut.document = vault("todos.md");
        cut.line = "- [x] Alpha | by: claude";
        cut.donePath = vault("done.md");
        cut.day = "2026-03-10";
        cut.title = "Alpha";
        cut.block = {"- [x] Alpha | by: claude | at: 09:30"};
        ASSERT_TRUE(corvantis::CompletionJournal::write(home() + "/scheduler", cut));

        // The first piece is wrapped in a QByteArray because two plain character pointers can't be
        // joined with +.
        const QJsonObject r = one(QByteArray(R"({"id":1,"method":"tools/call","params":{"name":")") + tool
                                  + R"(","arguments":{}}})");
        EXPECT_TRUE(r.contains("result"));
        // The entry goes in once, at the end of its day, with the 09:30 from the note. Comparing
        // the whole file also shows that the earlier entry is untouched.
        EXPECT_EQ(corvantis::test::readFile(vault("done.md")),
                  "# Done\n\n## 2026-03-10\n- [x] Earlier | at: 08:00\n- [x] Alpha | by: claude | at: 09:30\n");
        EXPECT_FALSE(corvantis::CompletionJournal::pending(home() + "/scheduler"));
    }
}

// Every call that writes the vault leaves the app an event naming the tool and the agent, so the
// vault's history can say who wrote; a call that only reads, or writes nothing, leaves none, and a
// completion leaves its own one event.
TEST_F(JsonRpcTest, WritingCallsLeaveAnEventNamingTheToolAndTheAgent)
{
    // Builds the request from objects, so titles and other arguments are escaped by Qt and not by
    // hand.
    const auto call = [&](const char* tool, const QJsonObject& arguments) {
        const QJsonObject message{{"id", 1}, {"method", "tools/call"},
                                  {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}};
        return one(QJsonDocument(message).toJson(QJsonDocument::Compact));
    };
    // The name is kept in the server values, so it still holds for the calls below, though each
    // runs in a new JsonRpc.
    one(R"({"id":0,"method":"initialize","params":{"clientInfo":{"name":"Claude Code"}}})");
    call("add_task", {{"title", "Pay rent"}});
    call("list_tasks", {});
    call("add_task", {{"title", " "}});
    call("set_capacity", {{"capacity", "5h"}});
    call("complete_task", {{"title", "Pay rent"}});
    call("complete_task", {{"title", "nothing like it"}});
    const QList<corvantis::McpEvents::Event> events = corvantis::McpEvents::consumeFresh(60, m_clock.now());
    QStringList seen;
    for (const corvantis::McpEvents::Event& e : events)
        seen << e.action + " " + e.title + " " + e.agent;
    // Six calls leave three events: the listing, the blank title and the title that matches no
    // task leave none. The two blanks after set_capacity surround its empty title.
    EXPECT_EQ(seen, (QStringList{"add_task Pay rent claude", "set_capacity  claude", "complete_task Pay rent claude"}));
}

} // namespace
