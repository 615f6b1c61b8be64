/*
 * Writes and removes the app's MCP server entry and Claude Code's hooks in the configuration files
 * of four coding agents. Registration passes its gates in order (the environment, the executable
 * on disk, the stored choice or an entry from before) and only then merges into the files of the
 * agents it detects. File access goes through ConfigFile::update, whose callback answers keep,
 * refuse or replace, while AgentConfigJson and CodexToml work out the new content. Agents whose
 * files could not be handled end up in two process-wide sets, replaced together at the end of a
 * registration that got past the gates.
 */
#include "calls/AgentIntegration.h"

#include "calls/AgentConfigJson.h"
#include "calls/CodexToml.h"
#include "calls/ConfigFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStringDecoder>

#include <optional>

namespace corvantis::AgentIntegration {
namespace {

Q_LOGGING_CATEGORY(lcHookup, "corvantis.calls.hookup")

QSet<QString>& unreadableSet()
{
    // Local to the function so that it is built on first use and not in an unknown order among
    // other files' statics. The whole process shares it without a lock, so it belongs to the main
    // thread.
    static QSet<QString> set;
    return set;
}

QSet<QString>& unwrittenSet()
{
    static QSet<QString> set;
    return set;
}

// A three-way answer: true, false, or nothing when there is no settings object, no such key or a
// value that is not a Boolean. The text "TRUE" gives true, while "1" or the number 1 gives
// nothing. ensureRegistered treats nothing differently from false, so the two must stay apart.
std::optional<bool> storedChoice(QSettings* defaults)
{
    if (!defaults)
        return std::nullopt;
    const QVariant v = defaults->value(uplinkKey);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The settings file keeps Booleans as words.
    if (v.typeId() == QMetaType::QString) {
        const QString word = v.toString().toLower();
        if (word == u"true")
            return true;
        if (word == u"false")
            return false;
    }
    return std::nullopt;
}

// UTF-8 text of a file; nothing for a file that is missing, unreadable or not UTF-8.
std::optional<QString> utf8Text(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error; otherwise the decoder
    // would hold it back for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily, when its result becomes a QString. With `auto` here the error
    // check below would run before anything had been decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// A refusal is reported as unreadable because the callbacks below refuse only for content they
// could not parse or decode.
FileResult fromUpdate(ConfigFile::Update u)
{
    switch (u) {
    case ConfigFile::Update::unchanged: return FileResult::unchanged;
    case ConfigFile::Update::written: return FileResult::written;
    case ConfigFile::Update::refused: return FileResult::unreadable;
    case ConfigFile::Update::failed: return FileResult::failed;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so the compiler
    // can warn when an enumerator is added.
    return FileResult::failed;
}

using JsonEdit = std::function<std::optional<QJsonObject>(const QJsonObject&)>;

// Reads the file's object (a missing or empty file is an empty object when `createMissing`),
// edits it and writes it back only when it changed.
FileResult editJson(const QString& path, bool createMissing, const JsonEdit& edit,
                    QByteArray (*serialise)(const QJsonObject&))
{
    return fromUpdate(ConfigFile::update(
        path,
        [&](const std::optional<QByteArray>& current) {
            // This is the removal case: with nothing on disk there is nothing to take out, and no
            // file may appear because of it.
            if (!current && !createMissing)
                return ConfigFile::Edit::keep();
            const auto root = AgentConfigJson::rootOf(current.value_or(QByteArray()));
            // Going on with an empty object here would replace a file that has one typing mistake
            // with the app's entry alone.
            if (!root)
                return ConfigFile::Edit::refuse();
            const auto changed = edit(*root);
            // An edit returns nothing when the object already is as wanted. Keeping the file then
            // spares the user's own layout a trip through the serialiser.
            if (!changed)
                return ConfigFile::Edit::keep();
            return ConfigFile::Edit::replace(serialise(*changed));
        },
        createMissing));
}

FileResult editToml(const QString& path, bool createMissing,
                    const std::function<CodexToml::Edit(const QString&)>& edit)
{
    return fromUpdate(ConfigFile::update(
        path,
        [&](const std::optional<QByteArray>& current) {
            if (!current && !createMissing)
                return ConfigFile::Edit::keep();
            // A file that is not UTF-8 must not be replaced by the app's section alone.
            const auto text = utf8Text(current.value_or(QByteArray()));
            if (!text)
                return ConfigFile::Edit::refuse();
            const CodexToml::Edit e = edit(*text);
            switch (e.status) {
            case CodexToml::Edit::Status::unchanged: return ConfigFile::Edit::keep();
            case CodexToml::Edit::Status::unreadable: return ConfigFile::Edit::refuse();
            case CodexToml::Edit::Status::changed: break;
            }
            return ConfigFile::Edit::replace(e.text.toUtf8());
        },
        createMissing));
}

bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

// Either trace is enough: what the agent keeps in the user's folders, or its program found by
// which(). A freshly installed agent may have no folder yet, and one started from a desktop menu
// may not be on the path. An unknown name gives false.
bool detected(const QString& agent, const Setup& setup)
{
    if (agent == claudeCode)
        return exists(setup.claudeCodeConfigPath()) || !which(QStringLiteral("claude"), setup).isEmpty();
    // Tests the folder and not the configuration file in it, so an agent that has no such file yet
    // is still found and the merge can create it.
    if (agent == claudeDesktop)
        return exists(setup.configHome + QStringLiteral("/Claude"))
            || !which(QStringLiteral("claude-desktop"), setup).isEmpty();
    if (agent == cursor)
        return exists(setup.home + QStringLiteral("/.cursor")) || !which(QStringLiteral("cursor"), setup).isEmpty();
    if (agent == codex)
        return exists(setup.home + QStringLiteral("/.codex")) || !which(QStringLiteral("codex"), setup).isEmpty();
    return false;
}

// Searches the files themselves, whether or not their agents are detected. A file that cannot be
// read or decoded counts as holding no entry, so it cannot stand in for the person's consent.
bool earlierRegistration(const Setup& setup)
{
    for (const QString& path : {setup.claudeCodeConfigPath(), setup.claudeDesktopConfigPath(), setup.cursorConfigPath()}) {
        const ConfigFile::Content c = ConfigFile::read(path);
        if (c.ok() && AgentConfigJson::carriesEntry(c.bytes))
            return true;
    }
    const ConfigFile::Content toml = ConfigFile::read(setup.codexConfigPath());
    if (!toml.ok())
        return false;
    const auto text = utf8Text(toml.bytes);
    return text && CodexToml::carriesEntry(*text);
}

} // namespace

const QStringList& agentNames()
{
    static const QStringList names{claudeCode, claudeDesktop, cursor, codex};
    return names;
}

Setup Setup::forThisProcess(QSettings* defaults)
{
    Setup s;
    s.home = QDir::homePath();
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset, empty or relative value falls back to ~/.config: with "conf" the check fails,
    // since a relative path would depend on the folder the process was started in.
    s.configHome = QDir::isAbsolutePath(xdg) ? xdg : s.home + QStringLiteral("/.config");
    s.process = QProcessEnvironment::systemEnvironment();
    // Needs the application object to exist already, as its folder is taken from there.
    s.command = QCoreApplication::applicationDirPath() + QStringLiteral("/CorvantisMCP");
    s.defaults = defaults;
    return s;
}

QString Setup::claudeCodeConfigPath() const { return home + QStringLiteral("/.claude.json"); }
QString Setup::claudeDesktopConfigPath() const { return configHome + QStringLiteral("/Claude/claude_desktop_config.json"); }
QString Setup::cursorConfigPath() const { return home + QStringLiteral("/.cursor/mcp.json"); }
QString Setup::codexConfigPath() const { return home + QStringLiteral("/.codex/config.toml"); }
QString Setup::claudeCodeSettingsPath() const { return home + QStringLiteral("/.claude/settings.json"); }

bool mayTouchAgentConfigs(const QProcessEnvironment& environment)
{
    return environment.value(QStringLiteral("CORVANTIS_VAULT")).isEmpty();
}

QString which(const QString& name, const Setup& setup)
{
    // A slash would let a name such as "../tool" lead out of the folders being searched.
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    // Takes the path from the setup and not from the live environment, so a caller can supply its
    // own. Empty parts, which a shell reads as the current folder, are dropped.
    QStringList folders = setup.process.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    // Comes last, so a program of the same name on the PATH wins.
    folders.append(setup.home + QStringLiteral("/.local/bin"));
    for (const QString& folder : folders) {
        const QFileInfo candidate(folder + u'/' + name);
        // Folders usually carry the executable bit too, so that test alone would accept a folder
        // with the right name.
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.filePath();
    }
    return {};
}

QList<AgentState> agentStatus(const Setup& setup)
{
    QList<AgentState> out;
    for (const QString& name : agentNames())
        out.append({name, detected(name, setup)});
    return out;
}

// The reference stays good for the life of the process, but the next registration that runs
// changes what it shows; copy the set to keep it.
const QSet<QString>& unreadableConfigs()
{
    return unreadableSet();
}

const QSet<QString>& unwrittenConfigs()
{
    return unwrittenSet();
}

// Serves the three agents with JSON configurations and creates a missing file. Hooks go through
// mergeHookEntries because their file has its own serialiser.
FileResult mergeServerEntry(const QString& path, const QString& command)
{
    return editJson(path, true, [&](const QJsonObject& root) { return AgentConfigJson::withServer(root, command); },
                    &AgentConfigJson::serverFileBytes);
}

FileResult mergeHookEntries(const QString& path, const QString& command)
{
    return editJson(path, true, [&](const QJsonObject& root) { return AgentConfigJson::hooked(root, command); },
                    &AgentConfigJson::settingsFileBytes);
}

FileResult mergeCodexEntry(const QString& path, const QString& command)
{
    return editToml(path, true, [&](const QString& text) { return CodexToml::merged(text, command); });
}

FileResult removeServerEntry(const QString& path)
{
    return editJson(path, false, &AgentConfigJson::removedServer, &AgentConfigJson::serverFileBytes);
}

FileResult removeHookEntries(const QString& path)
{
    return editJson(path, false, &AgentConfigJson::unhooked, &AgentConfigJson::settingsFileBytes);
}

FileResult removeCodexEntry(const QString& path)
{
    return editToml(path, false, &CodexToml::removed);
}

// The early returns leave both sets as the latest full run left them. A false result therefore
// does not mean that the sets describe this call.
bool ensureRegistered(const Setup& setup)
{
    if (!mayTouchAgentConfigs(setup.process))
        return false;
    // An entry naming a program that is not there would have the agents try to start it, so
    // nothing is written.
    if (setup.command.isEmpty() || !QFileInfo(setup.command).isFile())
        return false;
    const std::optional<bool> choice = storedChoice(setup.defaults);
    // True only when the optional holds false. An absent choice does not compare equal to false
    // and is dealt with below; `!choice` would mix the two up.
    if (choice == false)
        return false;
    if (!choice) {
        if (!earlierRegistration(setup))
            return false;
        // Someone who registered before this choice existed counts as having opted in.
        if (setup.defaults)
            setup.defaults->setValue(uplinkKey, true);
    }

    // Collected locally first, so the shared sets change in one go once all agents have been dealt
    // with.
    QSet<QString> unreadable;
    QSet<QString> unwritten;
    // Claude Code is noted twice, once for each of its files, so it can land in both sets: one
    // file unreadable, the other not written. A failure is only recorded, and the remaining agents
    // still get their entries.
    auto note = [&](const QString& agent, FileResult r) {
        if (r == FileResult::unreadable)
            unreadable.insert(agent);
        else if (r == FileResult::failed)
            unwritten.insert(agent);
    };
    if (detected(claudeCode, setup)) {
        note(claudeCode, mergeServerEntry(setup.claudeCodeConfigPath(), setup.command));
        note(claudeCode, mergeHookEntries(setup.claudeCodeSettingsPath(), setup.command));
    }
    if (detected(claudeDesktop, setup))
        note(claudeDesktop, mergeServerEntry(setup.claudeDesktopConfigPath(), setup.command));
    if (detected(cursor, setup))
        note(cursor, mergeServerEntry(setup.cursorConfigPath(), setup.command));
    if (detected(codex, setup))
        note(codex, mergeCodexEntry(setup.codexConfigPath(), setup.command));

    if (!unreadable.isEmpty() || !unwritten.isEmpty())
        qCWarning(lcHookup) << "agents left as they were: unreadable" << unreadable << "not written" << unwritten;
    // Assigned even when empty, so a file that has been repaired clears the problem it had before.
    unreadableSet() = unreadable;
    unwrittenSet() = unwritten;
    return unreadable.isEmpty() && unwritten.isEmpty();
}

// Ignores detection and the stored choice, so entries of an agent that has since been uninstalled
// go too. The choice itself is not changed here: while it is still true, the next ensureRegistered
// puts the entries back.
void unregister(const Setup& setup)
{
    if (!mayTouchAgentConfigs(setup.process))
        return;
    removeServerEntry(setup.claudeCodeConfigPath());
    removeServerEntry(setup.claudeDesktopConfigPath());
    removeServerEntry(setup.cursorConfigPath());
    removeCodexEntry(setup.codexConfigPath());
    removeHookEntries(setup.claudeCodeSettingsPath());
}

} // namespace corvantis::AgentIntegration
