#include "McpFixture.h"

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
            input += QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n';
        }
        return input;
    }

    // A fresh vault with a few tasks, where `name` (when given) is a folder or a pipe.
    void seed(const char* name = nullptr, bool pipe = false)
    {
        ASSERT_TRUE(QDir(home() + "/scheduler").removeRecursively());
        ASSERT_TRUE(ct::writeFile(vault("todos.md"), "- [ ] Alpha\n- [x] Gamma\n"));
        ASSERT_TRUE(ct::writeFile(vault("done.md"), "# Done\n"));
        ASSERT_TRUE(ct::writeFile(vault("memory.md"), "# Memory\n"));
        if (!name)
            return;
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
        p.closeWriteChannel();
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished();
            return {QStringLiteral("(stopped: the server hung)")};
        }
        QList<QString> replies;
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
            static const QRegularExpression clock(QStringLiteral("\\b\\d\\d:\\d\\d\\b"));
            for (QString& r : replies)
                r.replace(clock, QStringLiteral("hh:mm"));
            return replies;
        };
        seed(name, false);
        const QList<QString> folderReplies = withoutClock(run({}, requests()));
        ASSERT_EQ(folderReplies.size(), 16);

        seed(name, true);
        EXPECT_EQ(withoutClock(run({}, requests())), folderReplies);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(vault(name)).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left where it was";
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
    EXPECT_EQ(run({"hook"}, R"({"hook_event_name":"Stop","session_id":"s1"})"), QList<QString>{})
        << "the hook reads the task list too";
}

} // namespace
