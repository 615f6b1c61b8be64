#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <functional>
#include <optional>

namespace corvantis::mcp {

// JSON-RPC 2.0, one message per line in each direction. Everything a tool does comes back as a
// successful result; protocol errors are kept for requests that cannot be routed.
class JsonRpc {
public:
    using Writer = std::function<void(const QByteArray& line)>;
    explicit JsonRpc(Writer writer);

    // One input line without its line ending: blank lines and anything but a JSON object are
    // dropped without a reply.
    void handleLine(QByteArrayView line);
    void handleMessage(const QJsonObject& message);

    void sendResponse(const std::optional<QJsonValue>& id, const QJsonObject& result);
    void sendError(const std::optional<QJsonValue>& id, int code, const QString& message);
    // A tool's result of one text content, given as UTF-8.
    void sendTextResult(const std::optional<QJsonValue>& id, QByteArray text);

private:
    static QByteArray encode(QJsonObject message, const std::optional<QJsonValue>& id);
    void send(QJsonObject message, const std::optional<QJsonValue>& id);
    Writer m_writer;
};

// The server loop over file descriptors: reads lines until end of input, answers on `out`.
int serve(int in, int out);

} // namespace corvantis::mcp
