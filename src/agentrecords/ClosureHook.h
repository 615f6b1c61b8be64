#pragma once

#include "agentrecords/AgentLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Reminds an agent session of the tasks it started and left open: after a git commit in its
// shell tool, and when it stops. The reply is extra context in the hook's JSON answer.
namespace corvantis::ClosureHook {

struct Event {
    QString name;
    QString session;
    bool stopHookActive = false;
    std::optional<QString> toolName;
    std::optional<QString> command;

    friend bool operator==(const Event&, const Event&) = default;
};

std::optional<Event> parse(const QByteArray& hookInput);
// "git" at the start or after a blank, ";", "&", "|" or "(", an optional "-C <folder>", then "commit".
bool isCommit(const std::optional<QString>& command);
// The reply for the agent, or nothing. On a Stop it hands each reminded task to `record`
// first, so a session hears of a task only once when stopping.
std::optional<QByteArray> respond(const QByteArray& hookInput, const QStringList& todoLines,
                                  const QList<AgentLog::Entry>& log, const QDateTime& now,
                                  const std::function<void(const AgentLog::Entry&)>& record);
std::optional<QByteArray> output(const QString& event, const QString& context);

} // namespace corvantis::ClosureHook
