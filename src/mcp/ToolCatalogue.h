#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <vector>

namespace corvantis::mcp {

using ToolHandler = std::function<QJsonObject(const QJsonObject& arguments)>;
// A tool whose result is one text content, returned as UTF-8.
using TextToolHandler = std::function<QByteArray(const QJsonObject& arguments)>;

// One MCP tool: what agents see of it and the work it does.
struct ToolSpec {
    QString name;
    QString description;
    QJsonObject schema;
    ToolHandler handler;
    // When set, the server answers with this instead of `handler`; the reply is the same.
    TextToolHandler textHandler;
    // Whether the tool reads and rewrites vault documents, so the call holds the vault lock.
    bool editsVault = false;
};

// The 25 tools in catalogue order, built once.
const std::vector<ToolSpec>& tools();
// The first tool with exactly that name, or nullptr.
const ToolSpec* findTool(const QString& name);

} // namespace corvantis::mcp
