/*
 * Checks how the MCP server and its tools behave when a vault document is a folder, a named pipe,
 * or has a cloud placeholder next to it. seed() rebuilds the vault, run() feeds request lines to
 * the real server binary and turns its output into reply texts, and the tests compare those texts
 * and then look at what is left on disk. The pipe tests use a separate process because a read that
 * blocks on a pipe can then be ended by a timeout; the placeholder test calls the tool functions
 * directly. Tools change the files, so each new scenario starts with seed().
 */
#include "McpFixture.h"

#include "mcp/Tools.h"

#include "support/TestEnvironment.h"
#include "util/VaultLock.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

namespace ct = corvantis::test;

namespace {

using namespace corvantis;

class NonRegularDocumentsTest : public mcp::test::McpFixture {
protected:
    // Every document tool once, in an order where each finds the others' documents intact.
    static QByteArray requests()
    {
        // Alpha is started before it is completed, and Gamma is seeded as done so that
        // uncomplete_task has something to reopen. The first test expects 16 replies, one for each
        // entry here, so adding a tool means raising that number too.
        const QList<QPair<QString, QJsonObject>> calls{
            {"list_tasks", {}},
            {"get_task", {{"title", "Alpha"}}},
            {"add_task", {{"title", "Beta"}}},
            {"update_task_notes", {{"title", "Alpha"}, {"notes", QJsonArray{"n"}}}},
            {"start_task", {{"title", "Alpha"}}},
            {"complete_task", {{"title", "Alpha"}}},
            {"uncomplete_task", {{"title", "Gamma"}}},
            {"read_done_log", {}},
            {"read_memory", {}},
            {"set_capacity", {{"capacity", "3h"}}},
            {"set_project", {{"name", "Home"}, {"priority", 2}}},
            {"update_memory", {{"content", "# Memory\n"}}},
            {"write_briefing", {{"content", "Plan"}}},
            {"add_learning", {{"title", "Check first"}}},
            {"read_learned", {}},
            {"add_idea", {{"title", "Idea"}}},
        };
        QByteArray input;
        int id = 0;
        for (const auto& [name, arguments] : calls) {
            const QJsonObject call{{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "tools/call"},
                                   {"params", QJsonObject{{"name", name}, {"arguments", arguments}}}};
            // The server reads one request per line. Compact output has no line breaks of its own,
            // and the one inside "# Memory\n" is escaped by JSON, so the added newline is the only
            // separator.
            input += QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n';
        }
        return input;
    }

    // A fresh vault with a few tasks, where `name` (when given) is a folder or a pipe.
    void seed(const char* name = nullptr, bool pipe = false)
    {
        // Starting from nothing also removes a pipe or folder left by an earlier call. The
        // function returns void because the ASSERT macros leave it without a value.
        ASSERT_TRUE(QDir(home() + "/scheduler").removeRecursively());
        ASSERT_TRUE(ct::writeFile(vault("todos.md"), "- [ ] Alpha\n- [x] Gamma\n"));
        ASSERT_TRUE(ct::writeFile(vault("done.md"), "# Done\n"));
        ASSERT_TRUE(ct::writeFile(vault("memory.md"), "# Memory\n"));
        if (!name)
            return;
        // The path must be free, since mkfifo() fails on an existing entry and mkpath() can't turn
        // a file into a folder. The result is ignored because names such as learned.md were not
        // written above.
        QFile::remove(vault(name));
        if (pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(vault(name)).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir().mkpath(vault(name)));
    }

    // The replies of a server run, or a note that it had to be stopped.
    QList<QString> run(const QStringList& args, const QByteArray& input)
    {
        QProcess p;
        p.setProcessEnvironment(programEnvironment());
        p.start(CORVANTIS_MCP_BINARY, args);
        p.write(input);
        // Closing the channel, once the input is written, gives the server its end of input.
        // Without it the server would wait for more requests until the timeout below.
        p.closeWriteChannel();
        // A hang becomes a single made-up reply, so the comparison in the test fails with a
        // readable reason instead of blocking the whole suite. The second wait lets the killed
        // process end before QProcess is destroyed.
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished();
            return {QStringLiteral("(stopped: the server hung)")};
        }
        QList<QString> replies;
        // Splitting leaves an empty piece after the last newline, which is no reply and is
        // skipped.
        for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                replies.append(text(QJsonDocument::fromJson(line).object().value("result").toObject()));
        return replies;
    }
};

// A pipe, or anything else that is no plain file, where a document should be is unreadable
// just as a folder there is: the server answers every call as it does for a folder, never
// waits on the pipe, and leaves it in place.
TEST_F(NonRegularDocumentsTest, APipeInPlaceOfADocumentIsAnsweredLikeAFolder)
{
    for (const char* name : {"todos.md", "done.md", "memory.md", "learned.md", "ideas.md", "briefing.md"}) {
        SCOPED_TRACE(name);
        // The two runs read the wall clock; a minute may turn between them.
        const auto withoutClock = [](QList<QString> replies) {
            // A reply with 09:59 in one run and 10:00 in the other becomes hh:mm in both;
            // everything else still has to match exactly.
            static const QRegularExpression clock(QStringLiteral("\\b\\d\\d:\\d\\d\\b"));
            for (QString& r : replies)
                r.replace(clock, QStringLiteral("hh:mm"));
            return replies;
        };
        seed(name, false);
        const QList<QString> folderReplies = withoutClock(run({}, requests()));
        // Without this count, two runs that both hung would each give the same one-entry list and
        // the comparison below would pass.
        ASSERT_EQ(folderReplies.size(), 16);

        seed(name, true);
        EXPECT_EQ(withoutClock(run({}, requests())), folderReplies);
        struct stat st {};
        // lstat() looks at the entry without opening it, as opening a pipe for reading would block
        // until a writer comes. It also doesn't follow links, so a link put in its place would be
        // noticed.
        ASSERT_EQ(::lstat(QFile::encodeName(vault(name)).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left where it was";
        // Taking the lock here shows that neither run left the vault locked.
        const VaultLock lock(home() + "/scheduler", 0);
        EXPECT_TRUE(lock.held());
    }
}

TEST_F(NonRegularDocumentsTest, WritingToolsRefuseAnUnreadableTaskListOrDoneLog)
{
    seed("done.md", true);
    const QByteArray complete =
        R"({"id":1,"method":"tools/call","params":{"name":"complete_task","arguments":{"title":"Alpha"}}})" "\n";
    EXPECT_EQ(run({}, complete), QList<QString>{"Error: done.md exists but couldn't be read — nothing was written"});
    EXPECT_EQ(ct::readFile(vault("todos.md")), "- [ ] Alpha\n- [x] Gamma\n");

    seed("todos.md", true);
    const QByteArray add = R"({"id":1,"method":"tools/call","params":{"name":"add_task","arguments":{"title":"B"}}})" "\n";
    EXPECT_EQ(run({}, add), QList<QString>{"Error: todos.md exists but couldn't be read — nothing was written"});
    // An empty list proves two things: the hook printed nothing, and it ended in time, because a
    // hang would have returned the one-entry note from run().
    EXPECT_EQ(run({"hook"}, R"({"hook_event_name":"Stop","session_id":"s1"})"), QList<QString>{})
        << "the hook reads the task list too";
}

// A cloud placeholder beside a document (any entry of that name, a link to nowhere included)
// means the document is not settled: the writing tools judge it as the app does and write
// nothing, and a tool that finds its task there finds none.
TEST_F(NonRegularDocumentsTest, ADocumentBesideACloudPlaceholderIsNeverWritten)
{
    const QString unreadableTodos = "Error: todos.md exists but couldn't be read — nothing was written";
    const QString unreadableDone = "Error: done.md exists but couldn't be read — nothing was written";
    const QString unreadableMemory = "Error: memory.md exists but couldn't be read — nothing was written";
    struct Case {
        const char* document;
        bool documentThere; // or only its placeholder
        QJsonObject (*tool)(const QJsonObject&);
        QJsonObject arguments;
        QString reply;
    };
    const Case cases[] = {
        {"todos.md", true, mcp::toolAddTask, {{"title", "Beta"}}, unreadableTodos},
        {"todos.md", false, mcp::toolAddTask, {{"title", "Beta"}}, unreadableTodos},
        {"todos.md", true, mcp::toolCompleteTask, {{"title", "Alpha"}}, "No open task matching \"Alpha\" found"},
        {"todos.md", true, mcp::toolUncompleteTask, {{"title", "Gamma"}}, "No completed task matching \"Gamma\" found"},
        {"done.md", true, mcp::toolCompleteTask, {{"title", "Alpha"}}, unreadableDone},
        {"memory.md", true, mcp::toolSetProject, {{"name", "Home"}, {"priority", 2}}, unreadableMemory},
        {"memory.md", false, mcp::toolSetProject, {{"name", "Home"}, {"priority", 2}}, unreadableMemory},
        {"memory.md", false, mcp::toolSetCapacity, {{"capacity", "3h"}}, unreadableMemory},
        {"ideas.md", false, mcp::toolAddIdea, {{"title", "Idea"}},
         "Error: ideas.md isn't readable right now — nothing was saved, retry shortly"},
        {"learned.md", false, mcp::toolAddLearning, {{"title", "Check first"}},
         "Error: learned.md exists but couldn't be read — nothing was written"},
    };
    const auto contents = [&] {
        QStringList all;
        QDir dir(home() + "/scheduler");
        // Hidden is needed for the placeholders, whose names start with a dot, and System for
        // links to nowhere. Links are recorded by target, as there may be nothing to read. A
        // temporary file left by a tool would show up as an extra entry.
        for (const QFileInfo& f : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            all << f.fileName() + ": " + (f.isSymLink() ? "-> " + f.symLinkTarget() : QString::fromUtf8(ct::readFile(f.filePath())));
        return all;
    };
    for (const bool dangling : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.document) + (c.documentThere ? "" : " (only the placeholder)")
                         + (dangling ? ", a link to nowhere as placeholder" : ""));
            seed();
            // seed() doesn't create these two, and the removal below must succeed for the cases
            // where only the placeholder is there.
            ASSERT_TRUE(ct::writeFile(vault("ideas.md"), "# Ideas\n"));
            ASSERT_TRUE(ct::writeFile(vault("learned.md"), "# Learned\n"));
            if (!c.documentThere) {
                ASSERT_TRUE(QFile::remove(vault(c.document)));
            }
            const QString placeholder = vault(QStringLiteral(".") + c.document + ".icloud");
            if (dangling) {
                // QFile::exists() is false for a link whose target is missing, so a check made
                // that way would overlook this placeholder.
                ASSERT_TRUE(QFile::link(vault("nowhere"), placeholder));
            } else {
                ASSERT_TRUE(ct::writeFile(placeholder, ""));
            }
            const QStringList before = contents();
            EXPECT_EQ(text(c.tool(c.arguments)), c.reply);
            EXPECT_EQ(contents(), before);
        }
    }
}

} // namespace
