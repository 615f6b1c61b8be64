#pragma once

#include <QByteArray>
#include <QJsonObject>

// The tool handlers: each takes the call's argument object and returns its text result.
namespace corvantis::mcp {

QJsonObject toolListTasks(const QJsonObject& args);
// The text of list_tasks as UTF-8, todos.md read in pieces of about `pieceBytes` bytes; the
// server sends it without building a JSON tree of a text that can run to megabytes.
QByteArray listTasksText(const QJsonObject& args, qsizetype pieceBytes = 64 * 1024);
QJsonObject toolGetTask(const QJsonObject& args);
QJsonObject toolAddTask(const QJsonObject& args);
QJsonObject toolUpdateTaskNotes(const QJsonObject& args);
QJsonObject toolRemoveTask(const QJsonObject& args);
QJsonObject toolCompleteTask(const QJsonObject& args);
QJsonObject toolUncompleteTask(const QJsonObject& args);
QJsonObject toolStartTask(const QJsonObject& args);
QJsonObject toolUnstartTask(const QJsonObject& args);
QJsonObject toolReadMemory(const QJsonObject& args);
QJsonObject toolUpdateMemory(const QJsonObject& args);
QJsonObject toolSetCapacity(const QJsonObject& args);
QJsonObject toolSetProject(const QJsonObject& args);
QJsonObject toolWriteBriefing(const QJsonObject& args);
QJsonObject toolReadDoneLog(const QJsonObject& args);
QJsonObject toolAddLearning(const QJsonObject& args);
QJsonObject toolReadLearned(const QJsonObject& args);
QJsonObject toolAddIdea(const QJsonObject& args);
QJsonObject toolSetReminder(const QJsonObject& args);
QJsonObject toolSetBlock(const QJsonObject& args);
QJsonObject toolListPeers(const QJsonObject& args);
QJsonObject toolAssignTask(const QJsonObject& args);
QJsonObject toolCallUser(const QJsonObject& args);
QJsonObject toolGetCall(const QJsonObject& args);
QJsonObject toolResolveCall(const QJsonObject& args);

} // namespace corvantis::mcp
