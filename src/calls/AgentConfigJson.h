#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

// The app's entries in the agents' JSON configuration files: the server entry under
// "mcpServers" (Claude Code, Claude Desktop, Cursor) and the hook groups in Claude Code's
// settings. Pure: parsed content in, new content out; every member the app does not own stays.
namespace corvantis::AgentConfigJson {

inline const QString serverKey = QStringLiteral("corvantis");
// The server entry of the program's former name: an earlier registration, removed when the
// person unhooks, never rewritten.
inline const QString legacyServerKey = QStringLiteral("ostrevel");

// The events the app hooks, in the order their groups are written.
const QStringList& hookEvents();

// The shell command of a hook: the executable in double quotes, with every character the
// shell would still read inside them ("\"", "$", "`", "\\") escaped, then " hook" or
// " hook beat".
QString hookCommand(const QString& executable, bool beat);
// Whether a hook entry is one the app wrote, at this path or any other.
bool isOurHookEntry(const QJsonObject& entry);

bool carriesEntry(const QByteArray& bytes);

// Nothing when nothing would change.
std::optional<QJsonObject> withServer(const QJsonObject& root, const QString& command);
std::optional<QJsonObject> removedServer(const QJsonObject& root);
std::optional<QJsonObject> hooked(const QJsonObject& root, const QString& command);
std::optional<QJsonObject> unhooked(const QJsonObject& root);

// Sorted keys, indented. The server files escape every "/" in strings as "\/", as the agents'
// own tools write them; the settings file writes slashes plain.
QByteArray serverFileBytes(const QJsonObject& root);
QByteArray settingsFileBytes(const QJsonObject& root);

// The top-level object of a file's bytes; an empty file counts as an empty object. Nothing for
// text that is not a JSON object.
std::optional<QJsonObject> rootOf(const QByteArray& bytes);

} // namespace corvantis::AgentConfigJson
