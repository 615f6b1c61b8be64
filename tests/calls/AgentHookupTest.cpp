/*
 * Runs registration and unregistration against a throwaway home folder holding the files of
 * several agents. The fixture's Setup points the home, the configuration folder, the search path,
 * the stored choice and the server command into one temporary directory. A case lays out files
 * there, calls ensureRegistered() or unregister(), and reads the files back. JSON is compared as
 * parsed objects, because a rewrite may change its layout, while the TOML file must return byte
 * for byte. One case calls ConfigFile::update() directly to play a second writer.
 */
#include "calls/AgentConfigJson.h"
#include "calls/AgentIntegration.h"
#include "calls/ConfigFile.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace corvantis;
namespace AI = corvantis::AgentIntegration;

namespace {

// A person's real-looking files: other servers, their own hooks, comments, a CR LF Codex file.
const QByteArray kClaudeJson = R"j({
  "numStartups": 42,
  "installMethod": "global",
  "firstStartTime": "2025-01-02T10:00:00.000Z",
  "projects": {
    "/home/ada/src/app": {"allowedTools": [], "history": [{"display": "fix the build / tests"}]}
  },
  "mcpServers": {
    "github": {"command": "npx", "args": ["-y", "@modelcontextprotocol/server-github"], "env": {"GITHUB_TOKEN": "ghp_x"}}
  }
}
)j";

// Stop holds one group here. The app adds two of its own, which gives the three counted after
// registration.
const QByteArray kSettings = R"j({
  "permissions": {"allow": ["Bash(npm run test:*)"]},
  "hooks": {
    "PostToolUse": [{"matcher": "Edit|Write", "hooks": [{"type": "command", "command": "prettier --write \"$CLAUDE_FILE_PATHS\""}]}],
    "Stop": [{"hooks": [{"type": "command", "command": "notify-send 'Claude is done'"}]}]
  },
  "model": "opus"
}
)j";

const QByteArray kCursor = R"j({"mcpServers": {"postgres": {"command": "pg-mcp", "args": ["postgres://localhost/db"]}}})j";

// A table of another kind comes last, so the app's server table has to be appended after it with
// the file's own CR LF line ends.
const QByteArray kCodex = "# Codex settings\r\nmodel = \"o4-mini\"\r\napproval_policy = \"on-request\"\r\n\r\n"
                          "[mcp_servers.docs]\r\ncommand = \"npx\"\r\nargs = [\"-y\", \"mcp-docs\"]\r\n\r\n"
                          "# keep this one last\r\n[profiles.fast]\r\nmodel = \"gpt-4.1-mini\"\r\n";

// Starts with no agent installed: the home and the folder on the search path are empty until a
// case fills them.
class AgentHookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<QSettings>(m_dir.path() + "/defaults.ini", QSettings::IniFormat);
        setup.home = m_dir.path() + "/home";
        setup.configHome = setup.home + "/.config";
        setup.command = m_dir.path() + "/app/CorvantisMCP";
        setup.defaults = m_settings.get();
        // Replaces the search path for lookups made through this Setup, so agents installed on the
        // machine running the tests are not found by it.
        setup.process.insert("PATH", m_dir.path() + "/bin");
        QDir().mkpath(setup.home);
        QDir().mkpath(m_dir.path() + "/bin");
        // The server executable has to exist, since registration does nothing without it.
        ASSERT_TRUE(test::writeFile(setup.command, "#!/bin/sh\n"));
    }

    // The assertion leaves this helper only: a failed write marks the test as failed, but the
    // test's body runs on.
    void put(const QString& relative, const QByteArray& bytes) { ASSERT_TRUE(test::writeFile(setup.home + "/" + relative, bytes)); }
    QByteArray read(const QString& relative) const { return test::readFile(setup.home + "/" + relative); }
    // Bytes that do not parse, or a missing file's, read as an empty object.
    static QJsonObject json(const QByteArray& b) { return QJsonDocument::fromJson(b).object(); }
    // The execute bit is what makes the file count as an installed program; a plain file of the
    // same name is not found.
    void executable(const QString& folder, const QString& name)
    {
        ASSERT_TRUE(test::writeFile(folder + "/" + name, "#!/bin/sh\n"));
        QFile::setPermissions(folder + "/" + name, QFile::ReadOwner | QFile::ExeOwner);
    }

    // Every agent installed, every file as the person left it.
    void installEverything()
    {
        put(".claude.json", kClaudeJson);
        put(".claude/settings.json", kSettings);
        put(".cursor/mcp.json", kCursor);
        put(".codex/config.toml", kCodex);
        // This agent has its folder but no configuration file yet, so registration must create the
        // file.
        QDir().mkpath(setup.configHome + "/Claude");
    }

    // Paths are relative to the home, which works for the last one because configHome lies inside
    // it.
    QStringList files() const
    {
        return {".claude.json", ".claude/settings.json", ".cursor/mcp.json", ".codex/config.toml",
                ".config/Claude/claude_desktop_config.json"};
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // settings can still write their file before the directory is removed, and the pointer
    // borrowed by setup goes before the object it points to.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
    AI::Setup setup;
};

TEST_F(AgentHookupTest, RegisteringTwiceChangesNothingAndUnregisteringGivesThePersonsFilesBack)
{
    installEverything();
    // Stores the person's yes; with a stored no, registration would stop before touching a file.
    m_settings->setValue(AI::uplinkKey, true);
    ASSERT_TRUE(AI::ensureRegistered(setup));
    // Keeps the bytes after the first registration, to tell a true no-op from a rewrite with equal
    // content.
    QHash<QString, QByteArray> once;
    for (const QString& f : files())
        once.insert(f, read(f));

    const QJsonObject server = json(once[".claude.json"]).value("mcpServers").toObject().value("corvantis").toObject();
    EXPECT_EQ(server, QJsonObject({{"command", setup.command}}));
    // The first CR LF ends the file's former last line and the second makes one blank line before
    // the new table.
    EXPECT_TRUE(once[".codex/config.toml"].endsWith("\r\n\r\n[mcp_servers.corvantis]\r\ncommand = \"" + setup.command.toUtf8() + "\"\r\n"));
    EXPECT_TRUE(json(once[".config/Claude/claude_desktop_config.json"]).value("mcpServers").toObject().contains("corvantis"));
    EXPECT_EQ(json(once[".claude/settings.json"]).value("hooks").toObject().value("Stop").toArray().size(), 3);

    // Finding everything already in place still counts as success.
    ASSERT_TRUE(AI::ensureRegistered(setup));
    for (const QString& f : files())
        EXPECT_EQ(read(f), once[f]) << f.toStdString() << " was rewritten by a second registration";

    AI::unregister(setup);
    EXPECT_EQ(json(read(".claude.json")), json(kClaudeJson));
    EXPECT_EQ(json(read(".claude/settings.json")), json(kSettings));
    EXPECT_EQ(json(read(".cursor/mcp.json")), json(kCursor));
    EXPECT_EQ(read(".codex/config.toml"), kCodex) << "the CR LF file comes back byte for byte";
    // The file that registration created stays behind with an empty mcpServers and is not deleted.
    EXPECT_EQ(json(read(".config/Claude/claude_desktop_config.json")), json(R"j({"mcpServers":{}})j"));
    EXPECT_EQ(m_settings->value(AI::uplinkKey).toBool(), true) << "unregistering leaves the choice alone";
}

TEST_F(AgentHookupTest, DotfilesKeptAsLinksAreWrittenThroughTheLinks)
{
    const QString repo = m_dir.path() + "/dotfiles";
    ASSERT_TRUE(test::writeFile(repo + "/claude.json", kClaudeJson));
    ASSERT_TRUE(test::writeFile(repo + "/codex/config.toml", kCodex));
    // The relative target is resolved from the link's own folder, the home, and so leads to the
    // repo beside it. The next link covers the other form: an absolute one, and to a folder
    // instead of a file.
    ASSERT_TRUE(QFile::link("../dotfiles/claude.json", setup.home + "/.claude.json"));
    ASSERT_TRUE(QFile::link(repo + "/codex", setup.home + "/.codex"));
    m_settings->setValue(AI::uplinkKey, true);

    ASSERT_TRUE(AI::ensureRegistered(setup));
    // Renaming a new file over this path would put a plain file in the link's place and leave the
    // repo's copy without the entry.
    EXPECT_TRUE(QFileInfo(setup.home + "/.claude.json").isSymLink()) << "the link stays a link";
    EXPECT_TRUE(json(test::readFile(repo + "/claude.json")).value("mcpServers").toObject().contains("corvantis"));
    EXPECT_TRUE(test::readFile(repo + "/codex/config.toml").contains("[mcp_servers.corvantis]"));

    AI::unregister(setup);
    EXPECT_TRUE(QFileInfo(setup.home + "/.claude.json").isSymLink());
    EXPECT_EQ(json(test::readFile(repo + "/claude.json")), json(kClaudeJson));
    EXPECT_EQ(test::readFile(repo + "/codex/config.toml"), kCodex);
    // Hidden names are listed too, so a temporary file starting with a dot would also be caught in
    // the target's folder.
    EXPECT_EQ(QDir(repo + "/codex").entryList(QDir::Files | QDir::Hidden), QStringList{"config.toml"}) << "no temporaries left";
}

// Claude Code rewrites ~/.claude.json all the time; a change it makes while the app edits the
// file must survive the app's write.
TEST_F(AgentHookupTest, AnOwnersWriteDuringTheEditIsKept)
{
    const QString path = setup.home + "/.claude.json";
    put(".claude.json", kClaudeJson);
    int rounds = 0;
    // The edit function receives the bytes just read and may run more than once, so it has to
    // build its result from its argument each time.
    const auto result = ConfigFile::update(
        path,
        [&](const std::optional<QByteArray>& current) {
            // Writes after the current bytes were read, which makes the edit returned from this
            // first round out of date.
            if (++rounds == 1) {
                QJsonObject theirs = json(*current);
                theirs.insert("numStartups", 43);
                test::writeFile(path, QJsonDocument(theirs).toJson());
            }
            // Both optionals hold a value in either round: the root is an object, and it has no
            // corvantis entry yet because the first round's edit was never stored.
            auto root = AgentConfigJson::rootOf(*current);
            return ConfigFile::Edit::replace(AgentConfigJson::serverFileBytes(*AgentConfigJson::withServer(*root, setup.command)));
        },
        true);
    EXPECT_EQ(result, ConfigFile::Update::written);
    // The first result is dropped and the second is built on the other writer's file, so 43 and
    // the new entry end up together.
    EXPECT_EQ(rounds, 2);
    const QJsonObject after = json(read(".claude.json"));
    EXPECT_EQ(after.value("numStartups").toInt(), 43);
    EXPECT_TRUE(after.value("mcpServers").toObject().contains("corvantis"));
}

TEST_F(AgentHookupTest, UnreadableAndUnwritableFilesAreReportedAndLeftAlone)
{
    // Three ways to fail: a root that is no object, a file blocking the folder to be created, and
    // a table header left unclosed. The first and last count as unreadable, the second as
    // unwritten.
    put(".claude.json", "[1, 2]");
    put(".cursor", "a file where a folder should be");
    put(".codex/config.toml", "[mcp_servers.docs\n");
    m_settings->setValue(AI::uplinkKey, true);

    EXPECT_FALSE(AI::ensureRegistered(setup));
    EXPECT_EQ(AI::unreadableConfigs(), (QSet<QString>{AI::claudeCode, AI::codex}));
    EXPECT_EQ(AI::unwrittenConfigs(), QSet<QString>{AI::cursor}) << "a write that failed is never reported as done";
    EXPECT_EQ(read(".claude.json"), "[1, 2]");
    EXPECT_EQ(read(".codex/config.toml"), "[mcp_servers.docs\n");
    // A failure in one file does not stop the others, even for the same agent.
    EXPECT_TRUE(json(read(".claude/settings.json")).value("hooks").isObject()) << "the hooks are still merged";

    // A call that stops early keeps what the last registration found.
    m_settings->setValue(AI::uplinkKey, false);
    EXPECT_FALSE(AI::ensureRegistered(setup));
    // The result is read without a Setup: it is kept between calls and belongs to the last
    // registration that got as far as the files.
    EXPECT_EQ(AI::unreadableConfigs(), (QSet<QString>{AI::claudeCode, AI::codex}));
}

TEST_F(AgentHookupTest, TheChoiceDecidesAndAnEarlierRegistrationCountsAsYes)
{
    put(".claude/settings.json", kSettings);
    QDir().mkpath(setup.home + "/.codex");
    // Undecided, nothing registered before, no Codex file yet: nothing happens.
    EXPECT_FALSE(AI::ensureRegistered(setup));
    // Staying undecided is not stored as a no, so an earlier entry found later can still turn it
    // into a yes.
    EXPECT_FALSE(m_settings->contains(AI::uplinkKey));
    EXPECT_FALSE(QFile::exists(setup.home + "/.codex/config.toml"));

    // Undecided with only the former name's entry in Cursor's file: opted in, every agent found.
    put(".cursor/mcp.json", R"j({"mcpServers": {"ostrevel": {"command": "/old/OstrevelMCP"}}})j");
    EXPECT_TRUE(AI::ensureRegistered(setup));
    // The inferred yes is saved, so later calls no longer depend on finding the old entry.
    EXPECT_EQ(m_settings->value(AI::uplinkKey).toString(), "true");
    const QJsonObject servers = json(read(".cursor/mcp.json")).value("mcpServers").toObject();
    // Registration adds the new name beside the former one and leaves the old entry in place.
    EXPECT_TRUE(servers.contains("corvantis") && servers.contains("ostrevel"));
    EXPECT_TRUE(read(".codex/config.toml").contains("[mcp_servers.corvantis]"));
    EXPECT_EQ(json(read(".claude/settings.json")), json(kSettings)) << "Claude Code is not installed: no hooks";

    // No: nothing is written even over files that hold the entries.
    m_settings->setValue(AI::uplinkKey, false);
    // Emptied so that any write made by the calls below would show.
    put(".codex/config.toml", "");
    EXPECT_FALSE(AI::ensureRegistered(setup));
    EXPECT_EQ(read(".codex/config.toml"), "");

    // Another vault in use, or no server executable: nothing either.
    m_settings->setValue(AI::uplinkKey, true);
    // The copy has its own process variables and command but shares the stored choice, which is
    // yes by now. What stops it below is therefore the vault or the missing executable.
    AI::Setup other = setup;
    other.process.insert("CORVANTIS_VAULT", "/tmp/elsewhere");
    EXPECT_FALSE(AI::ensureRegistered(other));
    // Unregistering is held back by another vault as well, so the entry is still there afterwards.
    AI::unregister(other);
    EXPECT_TRUE(json(read(".cursor/mcp.json")).value("mcpServers").toObject().contains("corvantis"));
    other.process.insert("CORVANTIS_VAULT", "");
    other.command = m_dir.path() + "/nowhere/CorvantisMCP";
    EXPECT_FALSE(AI::ensureRegistered(other));
    EXPECT_EQ(read(".codex/config.toml"), "");
    other.command = setup.command;
    EXPECT_TRUE(AI::ensureRegistered(other)) << "an empty CORVANTIS_VAULT is no other vault";
}

TEST_F(AgentHookupTest, AgentsAreFoundByTheirFoldersAndTheirProgramsOnThePath)
{
    // Collects names in the order agentStatus() reports them, so the comparisons below check the
    // order too.
    auto wired = [&] {
        QStringList names;
        for (const AI::AgentState& a : AI::agentStatus(setup)) {
            if (a.wired)
                names << a.name;
        }
        return names;
    };
    EXPECT_EQ(wired(), QStringList());
    executable(m_dir.path() + "/bin", "codex");
    EXPECT_EQ(wired(), QStringList{AI::codex});
    // This folder is not on the search path given in SetUp().
    executable(setup.home + "/.local/bin", "claude");
    EXPECT_EQ(wired(), (QStringList{AI::claudeCode, AI::codex})) << "per-user installs count";
    // Folders alone are enough for the remaining two agents; no program of theirs exists at this
    // point.
    QDir().mkpath(setup.configHome + "/Claude");
    QDir().mkpath(setup.home + "/.cursor");
    EXPECT_EQ(wired(), AI::agentNames());
    ASSERT_TRUE(test::writeFile(m_dir.path() + "/bin/cursor", "not executable"));
    EXPECT_EQ(AI::which("cursor", setup), QString());
    // From the bin folder this would lead to the executable codex made above, so the empty result
    // shows that a name containing a path is refused.
    EXPECT_EQ(AI::which("../bin/codex", setup), QString());
}

} // namespace
