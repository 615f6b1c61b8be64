/*
 * Checks the functions that put the app's server entry and hooks into an agent's JSON
 * configuration and take them out again. The edits take a parsed root and return the changed one,
 * or nullopt when nothing has to be written. Two byte functions then turn a root into file text,
 * with slashes escaped for the server file and plain for the settings file. Where it can, a case
 * compares whole objects, so that a lost foreign member fails it. The last case leaves JSON and
 * runs the built hook command through a real shell.
 */
#include "calls/AgentConfigJson.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvantis;
namespace J = corvantis::AgentConfigJson;

namespace {

// Text that does not parse, or whose root is no object, becomes an empty object here, so a slip in
// a literal shows as a failed comparison and not as a parse error.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Nothing is created at this path; the cases that use it compare text and run nothing.
const QString kPath = QStringLiteral("/opt/corvantis/CorvantisMCP");

// A missing event or a value that is no list reads as an empty array. Cases assert the size before
// indexing, since an index out of range is not allowed.
QJsonArray eventGroups(const QJsonObject& root, const char* event)
{
    return root.value("hooks").toObject().value(QString::fromLatin1(event)).toArray();
}

TEST(AgentConfigJson, ServerEntryKeepsEverythingElseAndOnlyChangesWhenNeeded)
{
    // The same command with extra members counts as registered: nothing to write.
    EXPECT_EQ(J::withServer(obj(R"j({"mcpServers":{"corvantis":{"command":"/opt/corvantis/CorvantisMCP","args":["x"]}}})j"),
                            kPath),
              std::nullopt);

    // Another path: replaced whole by an object holding only the command; foreign members stay.
    const auto moved = J::withServer(
        obj(R"j({"numStartups":3,"mcpServers":{"github":{"command":"npx","args":["-y","gh"]},"corvantis":{"command":"/old/CorvantisMCP","env":{"A":"1"}}}})j"),
        kPath);
    // Stops here on nullopt, because the lines below dereference the result.
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, obj(R"j({"numStartups":3,"mcpServers":{"github":{"command":"npx","args":["-y","gh"]},"corvantis":{"command":"/opt/corvantis/CorvantisMCP"}}})j"));
    // Qt's own writer leaves slashes plain, so the escaping comes from serverFileBytes().
    const QByteArray bytes = J::serverFileBytes(*moved);
    EXPECT_TRUE(bytes.contains(R"j("\/opt\/corvantis\/CorvantisMCP")j")) << bytes.toStdString();
    // QJsonObject sorts its keys, so the input's order is not kept: github stood first and now
    // follows corvantis.
    EXPECT_LT(bytes.indexOf("\"corvantis\""), bytes.indexOf("\"github\"")) << "keys come sorted";
    EXPECT_EQ(QJsonDocument::fromJson(bytes).object(), *moved) << "escaped slashes read back as the same text";

    // mcpServers of another type is replaced.
    EXPECT_EQ(*J::withServer(obj(R"j({"mcpServers":"oops"})j"), kPath),
              obj(R"j({"mcpServers":{"corvantis":{"command":"/opt/corvantis/CorvantisMCP"}}})j"));

    // Removal takes both the current and the former name, keeps an emptied object.
    EXPECT_EQ(*J::removedServer(obj(R"j({"mcpServers":{"corvantis":{},"ostrevel":{}},"x":1})j")),
              obj(R"j({"mcpServers":{},"x":1})j"));
    // With neither name present there is nothing to take out, and nullopt spares the file a
    // rewrite.
    EXPECT_EQ(J::removedServer(obj(R"j({"mcpServers":{"github":{}}})j")), std::nullopt);
}

TEST(AgentConfigJson, CarriesEntryForEitherNameOnly)
{
    // The name alone decides, whatever its value: the number 1 below counts too. It has to sit in
    // mcpServers of a root object, so the same entry inside an array does not.
    EXPECT_TRUE(J::carriesEntry(R"j({"mcpServers":{"ostrevel":{"command":"x"}}})j"));
    EXPECT_TRUE(J::carriesEntry(R"j({"mcpServers":{"corvantis":1}})j"));
    EXPECT_FALSE(J::carriesEntry(R"j({"mcpServers":{"other":{}}})j"));
    EXPECT_FALSE(J::carriesEntry(R"j([{"mcpServers":{"corvantis":{}}}])j"));
    EXPECT_FALSE(J::carriesEntry("not json"));
    // Empty bytes count as an empty root that can be filled in, while a root of another type gives
    // nullopt, leaving nothing to merge into.
    EXPECT_EQ(J::rootOf(""), QJsonObject());
    EXPECT_EQ(J::rootOf("[1]"), std::nullopt);
}

TEST(AgentConfigJson, HooksComeAfterThePersonsOwnAndReplaceOlderCopies)
{
    // The input mixes the person's own hooks, copies of the app's under older paths, a group
    // holding both, an empty group, an event that is no list and the older look-up command.
    const QJsonObject before = obj(R"j({
      "model": "opus",
      "hooks": {
        "Stop": [
          {"hooks": [{"type": "command", "command": "notify-send done"}]},
          {"hooks": [{"type": "command", "command": "\"/Applications/Old.app/CorvantisMCP\" hook", "timeout": 5}]},
          {"hooks": [{"type": "command", "command": "\"/Applications/Old.app/CorvantisMCP\" hook beat", "timeout": 5}]}
        ],
        "PreToolUse": [
          {"matcher": "*", "hooks": [
            {"type": "command", "command": "\"/x/CorvantisMCP\" hook beat"},
            {"type": "command", "command": "audit-log"}]},
          {"matcher": "Bash", "hooks": []}
        ],
        "Notification": [{"hooks": [{"type": "command", "command": "beep"}]}],
        "SessionEnd": {"not": "a list"},
        "UserPromptSubmit": [{"hooks": [{"command": "$(jq -r .mcpServers.corvantis.command ~/.claude.json) hook beat"}]}]
      }
    })j");
    const auto after = J::hooked(before, kPath);
    ASSERT_TRUE(after);
    // One group of the person's and two old copies go in, and three come out. Had the old copies
    // stayed there would be five. The new ones follow the person's, the plain hook before the
    // beat.
    const QJsonArray stop = eventGroups(*after, "Stop");
    ASSERT_EQ(stop.size(), 3);
    EXPECT_EQ(stop[0].toObject().value("hooks").toArray()[0].toObject().value("command"), "notify-send done");
    EXPECT_EQ(stop[1].toObject().value("hooks").toArray()[0].toObject().value("command"),
              "\"/opt/corvantis/CorvantisMCP\" hook");
    EXPECT_EQ(stop[2].toObject().value("hooks").toArray()[0].toObject().value("command"),
              "\"/opt/corvantis/CorvantisMCP\" hook beat");

    // Removal works on single entries: the beat leaves the shared group, while audit-log keeps its
    // matcher and place. The second group is the app's newly added one.
    const QJsonArray pre = eventGroups(*after, "PreToolUse");
    ASSERT_EQ(pre.size(), 2) << "the group with an empty list is gone";
    EXPECT_EQ(pre[0].toObject(), obj(R"j({"matcher":"*","hooks":[{"type":"command","command":"audit-log"}]})j"));
    EXPECT_EQ(pre[1].toObject().value("matcher"), "*");

    EXPECT_EQ(eventGroups(*after, "SessionEnd").size(), 1) << "a value that is no list is replaced";
    EXPECT_EQ(eventGroups(*after, "UserPromptSubmit").size(), 1) << "the older look-up form is the app's";
    // The app adds no group to this event; the one counted is the person's beep, which is why the
    // event outlasts unhooked() below.
    EXPECT_EQ(eventGroups(*after, "Notification").size(), 1);
    // The input has no PostToolUse, so both groups come from the merge.
    const QJsonArray post = eventGroups(*after, "PostToolUse");
    ASSERT_EQ(post.size(), 2);
    EXPECT_EQ(post[0].toObject(), obj(R"j({"matcher":"Bash","if":"Bash(git commit *)","hooks":[{"type":"command","command":"\"/opt/corvantis/CorvantisMCP\" hook","timeout":5}]})j"));
    EXPECT_EQ(after->value("model"), "opus");

    EXPECT_EQ(J::hooked(*after, kPath), std::nullopt) << "a second merge changes nothing";
    EXPECT_FALSE(J::settingsFileBytes(*after).contains("\\/")) << "the settings file writes slashes plain";

    const auto removed = J::unhooked(*after);
    ASSERT_TRUE(removed);
    const QJsonObject hooks = removed->value("hooks").toObject();
    // Events left without a group disappear, here PostToolUse, SessionEnd and UserPromptSubmit.
    // The SessionEnd object that the merge replaced does not come back.
    EXPECT_EQ(hooks.keys(), (QStringList{"Notification", "PreToolUse", "Stop"}));
    EXPECT_EQ(J::unhooked(*removed), std::nullopt);
    EXPECT_EQ(J::unhooked(*J::hooked(QJsonObject(), kPath))->value("hooks").toObject(), QJsonObject());
}

TEST(AgentConfigJson, EntriesWithoutAStringCommandAreNeverTheApps)
{
    // A command given as a list is not matched, even when its words are the app's.
    EXPECT_FALSE(J::isOurHookEntry(obj(R"j({"command": ["CorvantisMCP", "hook"]})j")));
    EXPECT_FALSE(J::isOurHookEntry(obj(R"j({"type": "command"})j")));
    // The program's name has to end at CorvantisMCP. Blanks around the command and spaces within
    // the quoted path do no harm.
    EXPECT_FALSE(J::isOurHookEntry(obj(R"j({"command": "CorvantisMCP-lint hook"})j")));
    EXPECT_TRUE(J::isOurHookEntry(obj(R"j({"command": " \t\"/a b/CorvantisMCP\" hook beat\t"})j")));
}

// The hook runs through a shell: a path holding characters the shell still reads inside double
// quotes must reach the executable unchanged, never run anything else.
TEST(AgentConfigJson, HookCommandQuotesThePathForTheShell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Holds the four characters a shell still reads inside double quotes: dollar sign, double
    // quote, backtick and backslash.
    const QString folder = dir.path() + QStringLiteral("/we$HOME \"q\" `touch pwned` \\x");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString exe = folder + QStringLiteral("/CorvantisMCP");
    // Echoes its arguments, so the output proves both that this very file ran and what it was
    // given.
    ASSERT_TRUE(test::writeFile(exe, "#!/bin/sh\necho \"ran: $*\"\n"));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    for (bool beat : {false, true}) {
        const QString command = J::hookCommand(exe, beat);
        // Escaping must not hide the command from the matcher, or a later merge would keep it as
        // the person's and add another.
        EXPECT_TRUE(J::isOurHookEntry(QJsonObject{{"command", command}})) << command.toStdString();
        QProcess sh;
        sh.setWorkingDirectory(dir.path());
        sh.start("/bin/sh", {"-c", command});
        ASSERT_TRUE(sh.waitForFinished(10000));
        EXPECT_EQ(sh.readAllStandardOutput(), beat ? QByteArray("ran: hook beat\n") : QByteArray("ran: hook\n"))
            << command.toStdString() << sh.readAllStandardError().toStdString();
    }
    // The shell ran in this folder, so the file would lie here had the backticks in the path been
    // executed.
    EXPECT_FALSE(QFile::exists(dir.path() + "/pwned"));
}

} // namespace
