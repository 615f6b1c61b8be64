#include "McpFixture.h"

#include "mcp/JsonRpc.h"
#include "mcp/Tools.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <functional>

using namespace corvantis::mcp;
namespace ct = corvantis::test;

namespace {

// Documents whose reading and escaping can go wrong when todos.md is read in pieces and the
// reply is written without a JSON tree: CR LF and lone CR, byte order marks at the start and
// inside, Unicode line breaks, characters JSON must escape, characters beyond the basic plane,
// notes running across a piece boundary, and text that is not UTF-8.
struct ListDocument {
    const char* name;
    QByteArray bytes;
};

QByteArray longDocument()
{
    QByteArray out;
    for (int i = 0; i < 2000; ++i) { // past the 64 KiB pieces of the reply
        out += "- [ ] Task " + QByteArray::number(i) + " | project: P\xC3\xA9 | collab: z\r\n  note \"q\" \\ \ttab\r\n";
        out += "\xEF\xBB\xBF- [ ] marked " + QByteArray::number(i) + "\n";
        out += "- [?] prop \xE2\x80\xA8 sep\n  \xC2\xA0no-break note\n";
        out += "- [x] done \x01 ctrl \x7F\r";
        out += "\t- [ ] tabbed\n\tnote\n\n";
        out += "  - [ ] \xF0\x9F\x98\x80 emoji | a:b\n";
        out += "plain text\n  - [ ] indented\n      deep note\n";
        out += "- [ ] next\xC2\x85line\n";
    }
    return out;
}

QList<ListDocument> listDocuments()
{
    const QByteArray longText = longDocument();
    return {
        {"long", longText},
        {"byte order mark first", "\xEF\xBB\xBF- [ ] first\n- [ ] second\n"},
        {"invalid early", "- [ ] a\n\xC3\n" + longText},
        {"invalid at the end", longText + "\xFF"},
        {"no final line break", "- [ ] a\n  n"},
        {"empty", ""},
        {"blank CR LF lines", "\r\n\r\n- [ ] t\r\n"},
    };
}

class ListTasksReplyTest : public corvantis::mcp::test::McpFixture {};

TEST_F(ListTasksReplyTest, TextIsTheSameWhateverThePiecesTodosIsReadIn)
{
    const QList<QJsonObject> arguments = {{}, {{"include_done", true}, {"include_notes", true}}};
    for (const ListDocument& doc : listDocuments()) {
        ASSERT_TRUE(ct::writeFile(vault("todos.md"), doc.bytes));
        for (const QJsonObject& args : arguments) {
            const QByteArray whole = listTasksText(args, qsizetype(1) << 40);
            for (qsizetype piece : {1, 7, 4096})
                EXPECT_EQ(listTasksText(args, piece), whole) << doc.name << " in pieces of " << piece;
        }
    }
}

TEST_F(ListTasksReplyTest, ReplyIsTheBytesOfTheResultObject)
{
    ASSERT_TRUE(ct::writeFile(vault("done.md"), "# Done\n\n## 2026-03-09\n- [x] Old | project: Web\n"));
    for (const ListDocument& doc : listDocuments()) {
        ASSERT_TRUE(ct::writeFile(vault("todos.md"), doc.bytes));
        // An id that holds the stand-in text the reply is assembled around.
        for (const QByteArray& id : {QByteArray("7"), QByteArray("\"x\\\"corvantis:text-result\\\"\"")}) {
            const QJsonObject args{{"include_done", true}};
            QJsonObject expected{{"jsonrpc", "2.0"}, {"result", toolListTasks(args)}};
            expected.insert("id", QJsonDocument::fromJson("[" + id + "]").array().at(0));
            QList<QByteArray> replies;
            JsonRpc rpc([&](const QByteArray& line) { replies.append(line); });
            rpc.handleLine("{\"jsonrpc\":\"2.0\",\"id\":" + id
                           + ",\"method\":\"tools/call\",\"params\":{\"name\":\"list_tasks\",\"arguments\":{\"include_done\":true}}}");
            ASSERT_EQ(replies.size(), 1) << doc.name;
            EXPECT_EQ(replies[0], QJsonDocument(expected).toJson(QJsonDocument::Compact) + '\n') << doc.name;
        }
    }
}


// A todos.md that is there but can't be read lists no task, and the reply says so in the words
// add_task refuses with, rather than passing for an empty list; a missing one is plainly empty.
TEST_F(ListTasksReplyTest, AnUnreadableTaskListIsSaidNotListedAsEmpty)
{
    const QString unreadable = "Error: todos.md exists but couldn't be read";
    const struct {
        const char* name;
        std::function<bool()> make;
        bool refused;
    } rows[] = {
        {"one invalid UTF-8 byte", [&] { return ct::writeFile(vault("todos.md"), "- [ ] Alpha\n- [ ] B\xFF\n"); }, true},
        {"a folder in its place", [&] { return QDir().mkpath(vault("todos.md")); }, true},
        {"missing", [] { return true; }, false},
        {"empty", [&] { return ct::writeFile(vault("todos.md"), ""); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(vault("todos.md"));
        QDir(vault("todos.md")).removeRecursively();
        ASSERT_TRUE(row.make());
        const QString listed = text(toolListTasks({}));
        EXPECT_TRUE(listed.contains("\nOpen (0):\n  (none)\n")) << listed.toStdString();
        EXPECT_EQ(listed.contains("\n" + unreadable + " — its tasks aren't listed\n"), row.refused)
            << listed.toStdString();
        EXPECT_EQ(text(toolAddTask({{"title", "Beta"}})).startsWith(unreadable), row.refused);
    }
}

} // namespace
