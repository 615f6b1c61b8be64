/*
 * Adds and removes the app's server entry and hook groups in agents' JSON configuration, working
 * on parsed content without touching a file. Bytes enter through rootOf(), pass through
 * withServer(), removedServer(), hooked() or unhooked(), and leave through one of the two byte
 * writers. Those four return nothing when the content would stay the same, so a caller can tell
 * when no write is needed. Hooks are renewed by stripping the entries isOurHookEntry() recognises
 * and appending new ones, so that test and the form hookCommand() writes must change together.
 */
#include "calls/AgentConfigJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace corvantis::AgentConfigJson {
namespace {

const QString kServers = QStringLiteral("mcpServers");
const QString kHooks = QStringLiteral("hooks");
const QString kCommand = QStringLiteral("command");

// Strips spaces and tabs only; a line break at either end stays.
QString trimmedBlanks(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && (s.at(from) == u' ' || s.at(from) == u'\t'))
        ++from;
    while (to > from && (s.at(to - 1) == u' ' || s.at(to - 1) == u'\t'))
        --to;
    return s.mid(from, to - from);
}

bool isListOfObjects(const QJsonValue& v)
{
    if (!v.isArray())
        return false;
    const QJsonArray a = v.toArray();
    // True for an empty array as well, which lets unhooked() drop an event whose list is empty.
    return std::all_of(a.begin(), a.end(), [](const QJsonValue& e) { return e.isObject(); });
}

QJsonObject hookEntry(const QString& command, bool beat)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("command")},
                       {kCommand, hookCommand(command, beat)},
                       {QStringLiteral("timeout"), 5}};
}

// Callers pass {} for an absent matcher or condition; the key is then left out rather than written
// as an empty string.
QJsonObject group(std::optional<QString> matcher, std::optional<QString> condition, const QJsonObject& entry)
{
    QJsonObject g{{kHooks, QJsonArray{entry}}};
    if (matcher)
        g.insert(QStringLiteral("matcher"), *matcher);
    if (condition)
        g.insert(QStringLiteral("if"), *condition);
    return g;
}

QJsonArray desiredGroups(const QString& event, const QString& command)
{
    const QJsonObject hook = hookEntry(command, false);
    const QJsonObject beat = hookEntry(command, true);
    const QString any = QStringLiteral("*");
    // The plain hook is limited to git commits run through Bash, while the beat goes in a group of
    // its own that matches "*".
    if (event == u"PostToolUse")
        return {group(QStringLiteral("Bash"), QStringLiteral("Bash(git commit *)"), hook), group(any, {}, beat)};
    if (event == u"Stop")
        return {group({}, {}, hook), group({}, {}, beat)};
    if (event == u"PreToolUse")
        return {group(any, {}, beat)};
    return {group({}, {}, beat)}; // UserPromptSubmit, SessionEnd
}

// The groups without the app's entries; a group left with no entry goes, the person's own
// groups and entries stay in their order.
QJsonArray strippedOfOurHooks(const QJsonArray& groups)
{
    QJsonArray out;
    for (const QJsonValue& g : groups) {
        const QJsonObject obj = g.toObject();
        const QJsonValue hooks = obj.value(kHooks);
        // A group without a well-formed entry list cannot be sorted into ours and theirs, so it is
        // copied as it stands.
        if (!obj.contains(kHooks) || !isListOfObjects(hooks)) {
            out.append(g);
            continue;
        }
        QJsonArray kept;
        for (const QJsonValue& e : hooks.toArray()) {
            if (!isOurHookEntry(e.toObject()))
                kept.append(e);
        }
        if (kept.isEmpty())
            continue;
        // Starting from a copy keeps the group's other members, such as its matcher.
        QJsonObject reduced = obj;
        reduced.insert(kHooks, kept);
        out.append(reduced);
    }
    return out;
}

QByteArray indented(const QJsonObject& root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace

const QStringList& hookEvents()
{
    static const QStringList events{QStringLiteral("PostToolUse"), QStringLiteral("Stop"),
                                    QStringLiteral("UserPromptSubmit"), QStringLiteral("PreToolUse"),
                                    QStringLiteral("SessionEnd")};
    return events;
}

QString hookCommand(const QString& executable, bool beat)
{
    // The agent runs the command through a shell; inside double quotes these four are still
    // read, so a path holding one of them could break out and run something else.
    QString quoted;
    // With beat set, /opt/a$b/CorvantisMCP becomes "/opt/a\$b/CorvantisMCP" hook beat, which
    // isOurHookEntry() knows by its closing quote, its ending and the program name.
    for (QChar c : executable) {
        if (c == u'"' || c == u'$' || c == u'`' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + u'"' + (beat ? QStringLiteral(" hook beat") : QStringLiteral(" hook"));
}

bool isOurHookEntry(const QJsonObject& entry)
{
    const QJsonValue v = entry.value(kCommand);
    if (!v.isString())
        return false;
    const QString command = v.toString();
    const QString trimmed = trimmedBlanks(command);
    // Both parts are needed: another tool's command may also end in a quoted path and " hook", and
    // the program name alone does not make a command a hook.
    if ((trimmed.endsWith(QStringLiteral("\" hook")) || trimmed.endsWith(QStringLiteral("\" hook beat")))
        && command.contains(QStringLiteral("CorvantisMCP")))
        return true;
    // A second accepted form, which refers to the server entry's command by its key path instead
    // of naming the executable; here " hook" may stand anywhere.
    return command.contains(QStringLiteral("mcpServers.corvantis.command")) && command.contains(QStringLiteral(" hook"));
}

std::optional<QJsonObject> rootOf(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QJsonObject();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Kept apart from the empty object above, so a caller can tell a file it cannot read from one
    // with nothing in it.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool carriesEntry(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue servers = doc.object().value(kServers);
    if (!servers.isObject())
        return false;
    const QJsonObject s = servers.toObject();
    // The former name counts too, so a file holding only the old entry is still reported as
    // carrying one.
    return s.contains(serverKey) || s.contains(legacyServerKey);
}

std::optional<QJsonObject> withServer(const QJsonObject& root, const QString& command)
{
    QJsonObject servers = root.value(kServers).isObject() ? root.value(kServers).toObject() : QJsonObject();
    const QJsonValue current = servers.value(serverKey);
    // Only the command is compared, so an entry with further members is left alone while its
    // command matches. When it differs, the whole entry is replaced by one holding just the
    // command.
    if (current.isObject() && current.toObject().value(kCommand) == QJsonValue(command))
        return std::nullopt;
    servers.insert(serverKey, QJsonObject{{kCommand, command}});
    QJsonObject out = root;
    out.insert(kServers, servers);
    return out;
}

std::optional<QJsonObject> removedServer(const QJsonObject& root)
{
    if (!root.value(kServers).isObject())
        return std::nullopt;
    QJsonObject servers = root.value(kServers).toObject();
    if (!servers.contains(serverKey) && !servers.contains(legacyServerKey))
        return std::nullopt;
    servers.remove(serverKey);
    servers.remove(legacyServerKey);
    QJsonObject out = root;
    // The servers object is written back even when it is now empty; only the two entries go.
    out.insert(kServers, servers);
    return out;
}

std::optional<QJsonObject> hooked(const QJsonObject& root, const QString& command)
{
    QJsonObject hooks = root.value(kHooks).isObject() ? root.value(kHooks).toObject() : QJsonObject();
    for (const QString& event : hookEvents()) {
        const QJsonValue v = hooks.value(event);
        QJsonArray groups = strippedOfOurHooks(isListOfObjects(v) ? v.toArray() : QJsonArray());
        // Ours go after the person's groups, in the order desiredGroups() gives them.
        for (const QJsonValue& g : desiredGroups(event, command))
            groups.append(g);
        hooks.insert(event, groups);
    }
    QJsonObject out = root;
    out.insert(kHooks, hooks);
    // Equal when our groups were already current and last: [own, hook, beat] is stripped to [own]
    // and comes back the same. [hook, beat, own] comes back as [own, hook, beat], which counts as
    // a change.
    if (out == root)
        return std::nullopt;
    return out;
}

std::optional<QJsonObject> unhooked(const QJsonObject& root)
{
    if (!root.value(kHooks).isObject())
        return std::nullopt;
    QJsonObject hooks = root.value(kHooks).toObject();
    for (const QString& event : hookEvents()) {
        const QJsonValue v = hooks.value(event);
        // Covers an event that is absent as well as a value of another shape, which is left
        // untouched.
        if (!isListOfObjects(v))
            continue;
        const QJsonArray groups = strippedOfOurHooks(v.toArray());
        // An event with no groups left loses its key instead of keeping an empty list; the hooks
        // object itself stays, even when empty.
        if (groups.isEmpty())
            hooks.remove(event);
        else
            hooks.insert(event, groups);
    }
    QJsonObject out = root;
    out.insert(kHooks, hooks);
    if (out == root)
        return std::nullopt;
    return out;
}

// Qt writes slashes plain, so none is escaped twice: "/usr/bin" becomes "\/usr\/bin", which a JSON
// parser reads back as the same string.
QByteArray serverFileBytes(const QJsonObject& root)
{
    // Outside strings JSON has no "/", so escaping every one escapes exactly those in strings.
    return indented(root).replace("/", "\\/");
}

QByteArray settingsFileBytes(const QJsonObject& root)
{
    return indented(root);
}

} // namespace corvantis::AgentConfigJson
