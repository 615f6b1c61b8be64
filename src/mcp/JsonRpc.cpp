#include "mcp/JsonRpc.h"

#include "mcp/AgentBridge.h"
#include "mcp/ServerValues.h"
#include "mcp/RequestLines.h"
#include "mcp/ToolCatalogue.h"
#include "mcp/VaultAccess.h"
#include "util/Clock.h"
#include "util/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace corvantis::mcp {
namespace {

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t';
}

// Every text an agent passes reaches the documents, and the replies that quote them, as text a
// document can hold.
QJsonValue cleanedValue(const QJsonValue& value)
{
    if (value.isString())
        return Text::storable(value.toString());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            out.append(cleanedValue(item));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), cleanedValue(it.value()));
        return out;
    }
    return value;
}

// What a call was about, for its event: the task's, idea's or lesson's title, or the project's
// name; nothing for a call about the whole vault (a capacity, the briefing).
QString calledTitle(const QJsonObject& arguments)
{
    for (const char* key : {"title", "name"}) {
        const QJsonValue v = arguments.value(QLatin1String(key));
        if (v.isString())
            return Text::singleLine(Text::trimmed(v.toString()));
    }
    return {};
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

JsonRpc::JsonRpc(Writer writer) : m_writer(std::move(writer)) {}

void JsonRpc::handleLine(QByteArrayView line)
{
    qsizetype b = 0;
    qsizetype e = line.size();
    while (b < e && isBlankByte(line[b]))
        ++b;
    while (e > b && isBlankByte(line[e - 1]))
        --e;
    if (b == e)
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line.sliced(b, e - b).toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    handleMessage(doc.object());
}

void JsonRpc::handleMessage(const QJsonObject& message)
{
    std::optional<QJsonValue> id;
    if (message.contains(QLatin1String("id")))
        id = message.value(QLatin1String("id"));
    const QJsonValue methodValue = message.value(QLatin1String("method"));
    if (!methodValue.isString())
        return;
    const QString method = methodValue.toString();
    const QJsonObject params = message.value(QLatin1String("params")).toObject();

    if (method == QLatin1String("initialize")) {
        const QJsonValue name = params.value(QLatin1String("clientInfo")).toObject().value(QLatin1String("name"));
        values().agentName = bridge::agentName(name.isString() ? std::optional<QString>(name.toString()) : std::nullopt);
        QJsonObject result;
        result.insert(QLatin1String("protocolVersion"), QStringLiteral("2024-11-05"));
        result.insert(QLatin1String("capabilities"), QJsonObject{{QLatin1String("tools"), QJsonObject()}});
        result.insert(QLatin1String("serverInfo"), QJsonObject{{QLatin1String("name"), QStringLiteral("corvantis")},
                                                               {QLatin1String("version"), QStringLiteral("1.48.0")}});
        result.insert(QLatin1String("instructions"), bridge::instructions());
        sendResponse(id, result);
        return;
    }
    if (method == QLatin1String("notifications/initialized"))
        return;
    // Clients check that the server is alive with a ping; an error here reads as a dead server.
    if (method == QLatin1String("ping")) {
        if (id)
            sendResponse(id, QJsonObject());
        return;
    }
    if (method == QLatin1String("tools/list")) {
        QJsonArray list;
        for (const ToolSpec& tool : tools()) {
            list.append(QJsonObject{{QLatin1String("name"), tool.name},
                                    {QLatin1String("description"), tool.description},
                                    {QLatin1String("inputSchema"), tool.schema}});
        }
        sendResponse(id, QJsonObject{{QLatin1String("tools"), list}});
        return;
    }
    if (method == QLatin1String("tools/call")) {
        const QJsonValue nameValue = params.value(QLatin1String("name"));
        if (!nameValue.isString()) {
            sendError(id, -32602, QStringLiteral("Missing tool name"));
            return;
        }
        const QJsonObject arguments = cleanedValue(params.value(QLatin1String("arguments")).toObject()).toObject();
        const ToolSpec* tool = findTool(nameValue.toString());
        if (!tool) {
            sendError(id, -32601, QStringLiteral("Unknown tool: ") + nameValue.toString());
            return;
        }
        // Other servers, and the app, rewrite the same documents: holding the vault lock across
        // the read-modify-write keeps a concurrent edit from being overwritten. A reader first
        // finishes a change a killed writer left, so it never shows a tick without its entry.
        // Entries of the agents' files a busy file refused earlier go first, in their order.
        AgentRecordBacklog::retry();
        std::optional<VaultLockGuard> lock;
        if (tool->editsVault)
            lock.emplace();
        else
            VaultLockGuard::settleLeft();
        if (lock && lock->busy()) {
            sendResponse(id, VaultLockGuard::busyResult());
            return;
        }
        if (tool->textHandler) {
            sendTextResult(id, tool->textHandler(arguments));
            return;
        }
        CallTrace::begin();
        const QJsonObject result = tool->handler(arguments);
        // The app sees this change as one made outside it; the event tells it an agent wrote,
        // so the vault's history names the agent rather than an unknown editor.
        if (CallTrace::wrote() && !CallTrace::leftEvent())
            recordEvent(tool->name, calledTitle(arguments), Clock::current().now());
        sendResponse(id, result);
        return;
    }
    if (id)
        sendError(id, -32601, QStringLiteral("Method not found: ") + method);
}

void JsonRpc::sendResponse(const std::optional<QJsonValue>& id, const QJsonObject& result)
{
    send(QJsonObject{{QLatin1String("result"), result}}, id);
}

void JsonRpc::sendError(const std::optional<QJsonValue>& id, int code, const QString& message)
{
    send(QJsonObject{{QLatin1String("error"),
                      QJsonObject{{QLatin1String("code"), code}, {QLatin1String("message"), message}}}},
         id);
}

void JsonRpc::sendTextResult(const std::optional<QJsonValue>& id, QByteArray text)
{
    // The reply sendResponse(id, textContent(text)) gives, byte for byte: the frame around a
    // stand-in text, and the text escaped by the same writer a piece at a time in its place.
    // The stand-in is found from the end, as the result is the message's last member.
    static const QByteArray mark = QByteArrayLiteral("corvantis:text-result");
    const QByteArray frame = encode(QJsonObject{{QLatin1String("result"), textContent(QString::fromLatin1(mark))}}, id);
    const qsizetype at = frame.lastIndexOf('"' + mark + '"');
    QByteArray line;
    line.reserve(frame.size() + text.size() + text.size() / 16 + 1);
    line += QByteArrayView(frame).first(at + 1);
    for (qsizetype from = 0; from < text.size();) {
        // Pieces end at line breaks, so none splits a character.
        const qsizetype nl = text.indexOf('\n', std::min(text.size() - 1, from + 64 * 1024));
        const qsizetype end = nl < 0 ? text.size() : nl + 1;
        const QByteArray quoted = QJsonDocument(QJsonArray{QString::fromUtf8(QByteArrayView(text).sliced(from, end - from))})
                                      .toJson(QJsonDocument::Compact); // ["..."]
        line += QByteArrayView(quoted).sliced(2, quoted.size() - 4);
        from = end;
    }
    text = QByteArray();
    line += QByteArrayView(frame).sliced(at + 1 + mark.size());
    line.append('\n');
    m_writer(line);
}

QByteArray JsonRpc::encode(QJsonObject message, const std::optional<QJsonValue>& id)
{
    message.insert(QLatin1String("jsonrpc"), QStringLiteral("2.0"));
    if (id)
        message.insert(QLatin1String("id"), *id);
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (line.isEmpty())
        line = QByteArrayLiteral("null");
    return line;
}

void JsonRpc::send(QJsonObject message, const std::optional<QJsonValue>& id)
{
    QByteArray line = encode(std::move(message), id);
    line.append('\n');
    m_writer(line);
}

int serve(int in, int out)
{
    JsonRpc rpc([out](const QByteArray& line) { writeAll(out, line); });
    RequestLines lines;
    const auto handle = [&rpc](QByteArrayView line) { rpc.handleLine(line); };
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (n == 0)
            break;
        lines.feed(QByteArrayView(buffer, n), handle);
    }
    lines.finish(handle);
    AgentRecordBacklog::finish();
    return 0;
}

} // namespace corvantis::mcp
