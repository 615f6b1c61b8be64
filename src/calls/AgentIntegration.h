#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>

class QSettings;

// Hooking the MCP server into the coding agents on this computer: the server entry in each
// detected agent's configuration, Claude Code's hooks, and taking them out again. Runs on the
// main thread; the file work is a handful of small files.
namespace corvantis::AgentIntegration {

// The agent names every list of this hookup uses.
inline const QString claudeCode = QStringLiteral("claude code");
inline const QString claudeDesktop = QStringLiteral("claude desktop");
inline const QString cursor = QStringLiteral("cursor");
inline const QString codex = QStringLiteral("codex");
const QStringList& agentNames();

// The defaults key of the person's choice: true hooks the agents up, false leaves them alone,
// absent (or not a Boolean) carries on only with a registration that already exists.
inline const QString uplinkKey = QStringLiteral("agentUplinkEnabled");

// Where the agents keep their files and what the app writes into them.
struct Setup {
    QString home;                // the user's home folder
    QString configHome;          // the XDG config folder (Claude Desktop keeps its file there)
    QProcessEnvironment process; // PATH for detection, CORVANTIS_VAULT
    QString command;             // absolute path of the CorvantisMCP executable
    QSettings* defaults = nullptr;

    // This process: its home, $XDG_CONFIG_HOME (else ~/.config), its environment, and the
    // CorvantisMCP beside the running executable.
    static Setup forThisProcess(QSettings* defaults);

    QString claudeCodeConfigPath() const;    // ~/.claude.json
    QString claudeDesktopConfigPath() const; // <config>/Claude/claude_desktop_config.json
    QString cursorConfigPath() const;        // ~/.cursor/mcp.json
    QString codexConfigPath() const;         // ~/.codex/config.toml
    QString claudeCodeSettingsPath() const;  // ~/.claude/settings.json
};

struct AgentState {
    QString name;
    bool wired = false; // the agent is installed here (its folder, or its program on the path)

    friend bool operator==(const AgentState&, const AgentState&) = default;
};

// False while another vault is in use (CORVANTIS_VAULT set and not empty).
bool mayTouchAgentConfigs(const QProcessEnvironment& environment);

// Registers with every detected agent where the person wants it. True when it ran and every
// file it had to change was readable and written.
bool ensureRegistered(const Setup& setup);
// Takes every entry and hook the app may have written out of all the files.
void unregister(const Setup& setup);
// The four agents in the order of agentNames(); reads no configuration file.
QList<AgentState> agentStatus(const Setup& setup);

// Agents whose configuration did not parse at the latest registration that ran; the file was
// left untouched. Replaced by every registration that runs.
const QSet<QString>& unreadableConfigs();
// Agents whose configuration could not be written at the latest registration that ran.
const QSet<QString>& unwrittenConfigs();

// Looks for an executable on the search path, and in ~/.local/bin, where per-user installs of
// the agents go and which a desktop session's PATH often lacks.
QString which(const QString& name, const Setup& setup);

// The file operations, one file each; exposed for the tests of the merge rules.
enum class FileResult { unchanged, written, unreadable, failed };
FileResult mergeServerEntry(const QString& path, const QString& command);
FileResult mergeHookEntries(const QString& path, const QString& command);
FileResult mergeCodexEntry(const QString& path, const QString& command);
FileResult removeServerEntry(const QString& path);
FileResult removeHookEntries(const QString& path);
FileResult removeCodexEntry(const QString& path);

} // namespace corvantis::AgentIntegration
