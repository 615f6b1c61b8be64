#pragma once

#include <QJsonObject>

// The tool handlers: each takes the call's argument object and returns its text result.
namespace corvantis::mcp {

QJsonObject toolListTasks(const QJsonObject& args);
QJsonObject toolGetTask(const QJsonObject& args);

} // namespace corvantis::mcp
