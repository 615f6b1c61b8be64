/*
 * Answers an agent's hook with reminders of the tasks its session left open. The input is parsed,
 * the session's open tasks are taken from the log and the to-do lines, and the event then decides
 * which of them are named. Nothing is written here: a reminder reaches the log only through the
 * caller's callback, and the next call must be given the updated log for it to count.
 */
#include "agentrecords/ClosureHook.h"

#include "agentrecords/HookInput.h"
#include "util/StrictJson.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace corvantis::ClosureHook {

std::optional<Event> parse(const QByteArray& input)
{
    const auto hook = HookInput::read(input);
    if (!hook)
        return std::nullopt;
    const QJsonObject& o = hook->object;
    Event e;
    e.name = hook->event;
    e.session = hook->session;
    const QJsonValue active = o.value(QStringLiteral("stop_hook_active"));
    // Only a JSON true sets this; text or a number leaves it false. The tool fields below are
    // likewise dropped when mistyped, without rejecting the event.
    e.stopHookActive = active.isBool() && active.toBool();
    if (const QJsonValue tool = o.value(QStringLiteral("tool_name")); tool.isString())
        e.toolName = tool.toString();
    if (const QJsonValue toolInput = o.value(QStringLiteral("tool_input")); toolInput.isObject()) {
        if (const QJsonValue command = toolInput.toObject().value(QStringLiteral("command")); command.isString())
            e.command = command.toString();
    }
    return e;
}

bool isCommit(const std::optional<QString>& command)
{
    // "cd a && git commit" and "git -C repo commit" match; "legit commit" doesn't, as "git" must
    // follow a listed separator. A folder containing blanks doesn't fit the -C part.
    static const QRegularExpression pattern(QStringLiteral("(^|[\\s;&|(])git\\s+(-C\\s+\\S+\\s+)?commit\\b"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return command && pattern.match(*command).hasMatch();
}

std::optional<QByteArray> respond(const QByteArray& input, const QStringList& todoLines,
                                  const QList<AgentLog::Entry>& log, const QDateTime& now,
                                  const std::function<void(const AgentLog::Entry&)>& record)
{
    const auto event = parse(input);
    if (!event)
        return std::nullopt;
    const QList<AgentLog::Dangling> open = AgentLog::dangling(log, event->session, todoLines);
    if (open.isEmpty())
        return std::nullopt;

    QStringList sentences;
    if (event->name == u"PostToolUse") {
        // An absent tool name also compares unequal to "Bash", so such an event gets no reply.
        if (event->toolName != u"Bash" || !isCommit(event->command))
            return std::nullopt;
        for (const auto& task : open.mid(0, AgentLog::maxPerReminder))
            sentences << AgentLog::reminderLine(task, now, false);
    } else if (event->name == u"Stop") {
        // A stop flagged as active gets no reply, so one reminder can't keep setting off the next.
        if (event->stopHookActive)
            return std::nullopt;
        const QList<AgentLog::Dangling> due = AgentLog::dueForStopReminder(open, now).mid(0, AgentLog::maxPerReminder);
        if (due.isEmpty())
            return std::nullopt;
        for (const auto& task : due) {
            AgentLog::Entry entry{AgentLog::Entry::Kind::reminded, event->session, QStringLiteral("claude-code"),
                                  std::nullopt, task.title, double(now.toMSecsSinceEpoch())};
            // Searches from the log's end, so a task started more than once takes client and
            // folder from its last start. Without a match, "claude-code" and no folder remain.
            for (auto it = log.crbegin(); it != log.crend(); ++it) {
                if (it->kind == AgentLog::Entry::Kind::started && it->session == event->session
                    && it->title == task.title) {
                    entry.client = it->client;
                    entry.cwd = it->cwd;
                    break;
                }
            }
            // Without a callback the reminders are still sent, but leave no trace for later stops.
            if (record)
                record(entry);
        }
        for (const auto& task : due)
            sentences << AgentLog::reminderLine(task, now, true);
    } else {
        return std::nullopt;
    }
    return output(event->name, sentences.join(u'\n'));
}

std::optional<QByteArray> output(const QString& event, const QString& context)
{
    const QJsonObject inner{{QStringLiteral("hookEventName"), event}, {QStringLiteral("additionalContext"), context}};
    return StrictJson::compact(QJsonObject{{QStringLiteral("hookSpecificOutput"), inner}});
}

} // namespace corvantis::ClosureHook
