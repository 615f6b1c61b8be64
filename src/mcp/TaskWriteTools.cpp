#include "mcp/ReminderArgument.h"
#include "mcp/ServerValues.h"
#include "mcp/TaskLookup.h"
#include "mcp/Tools.h"
#include "mcp/VaultAccess.h"
#include "util/Clock.h"
#include "records/Reminder.h"
#include "records/RemovalRequest.h"
#include "records/RepeatRule.h"
#include "records/TaskSteps.h"
#include "util/Text.h"

#include <QJsonArray>

namespace corvantis::mcp {
namespace {

// A title or project lands inside a task line: it must stay one line and start no token.
QString cleanField(const QString& s)
{
    // A bar would end the field and let the rest be read as a token, so "a|b" becomes "a/b". A
    // value of blanks ends up empty, which toolAddTask treats as not given.
    QString out = s;
    out.replace(u'|', u'/');
    return Text::singleLine(out).trimmed();
}

// All or nothing: one item that is not a string rejects the whole array. An empty array is a
// valid, empty list, which is how update_task_notes can clear a task's notes.
std::optional<QStringList> stringArray(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

// A missing key and a value of the wrong type both give an empty string, so an effort sent as the
// number 30 is treated as not given. The text is not trimmed, and blanks come through as they are.
QString nonEmptyString(const QJsonObject& args, const char* key)
{
    const QJsonValue v = args.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// Used as the `missing` text for refusal, so it appears only when no title matched.
QString notFound(const QString& title)
{
    return QStringLiteral("No task matching \"") + title + QStringLiteral("\" found");
}

} // namespace

// Builds one task line from left to right: checkbox and title, project, effort, deadline, defer,
// block, repeat, remind and by. The order is fixed here, whatever order the arguments came in.
// Block, repeat and remind are checked, and a bad value ends the call before anything is written.
QJsonObject toolAddTask(const QJsonObject& args)
{
    const QString title = cleanField(nonEmptyString(args, "title"));
    if (title.isEmpty())
        return textContent(QStringLiteral("Error: title is required"));
    const QString project = cleanField(nonEmptyString(args, "project"));
    ensureDir();
    const QString& path = values().todosPath;
    // The flag tells a file that does not exist yet from one that exists but cannot be used. Only
    // the first may start from a fresh list; going on without the real lines would write a file
    // that lacks the tasks already there.
    bool missing = false;
    auto lines = readLinesStrict(path, &missing);
    if (!lines)
        return textContent(QStringLiteral("Error: todos.md exists but couldn't be read — nothing was written"));
    // A new file: its title, an empty line, and the task after them.
    if (missing)
        lines = QStringList{QStringLiteral("# Todos"), QString(), QString()};

    // Only a JSON true makes a proposal; the string "true" falls back to the default and adds an
    // open task.
    QString line = (args.value(QLatin1String("proposed")).toBool(false) ? QStringLiteral("- [?] ") : QStringLiteral("- [ ] "))
        + title;
    if (!project.isEmpty())
        line += QStringLiteral(" | project: ") + project;
    // Free values are written as given, except that none may break the line or open a token.
    for (const char* key : {"effort", "deadline", "defer"}) {
        const QString v = nonEmptyString(args, key);
        if (!v.isEmpty())
            line += QStringLiteral(" | ") + QLatin1String(key) + QStringLiteral(": ") + Text::tokenValue(v);
    }
    const QString block = nonEmptyString(args, "block");
    if (!block.isEmpty()) {
        // " Deep " is accepted and stored as "deep". Blanks alone come down to an empty word and
        // are refused, whereas blank repeat and remind values count as not given.
        const QString b = Text::lower(Text::trimmed(block));
        if (b != u"deep" && b != u"light" && b != u"admin")
            return textContent(QStringLiteral("Error: block must be deep, light, or admin"));
        line += QStringLiteral(" | block: ") + b;
    }
    const QString repeat = nonEmptyString(args, "repeat");
    if (!Text::isAllBlank(repeat)) {
        // The rule's own token is written instead of the agent's text, so what lands on the line
        // has been parsed first.
        const auto rule = RepeatRule::fromToken(repeat);
        if (!rule) {
            return textContent(QStringLiteral(
                "Error: repeat must be daily, weekdays, weekly, monthly, 'every Nd', or a weekday list like mon,wed,fri"));
        }
        line += QStringLiteral(" | repeat: ") + rule->token();
    }
    const QString remind = nonEmptyString(args, "remind");
    if (!Text::isAllBlank(remind)) {
        // The result holds either a failure or a time, judged against the current clock. The
        // failure has to be returned first, because std::get<QDateTime> throws when the variant
        // holds another type.
        auto checked = reminderArgument(remind, Clock::current().now());
        if (auto* failure = std::get_if<ReminderArgumentFailure>(&checked))
            return textContent(failure->description);
        line += QStringLiteral(" | ") + Reminder::key + QStringLiteral(": ") + Reminder::stamp(std::get<QDateTime>(checked));
    }
    line += QStringLiteral(" | by: ") + Text::tokenValue(values().agentName);

    QStringList added{line};
    // Notes that are not an array of strings are left out and the task is still added;
    // update_task_notes refuses the call in that case. The two spaces put before each note are
    // what isNoteLine looks for when the notes are read back.
    if (const auto notes = stringArray(args.value(QLatin1String("notes")))) {
        for (const QString& note : TaskSteps::writable(*notes))
            added.append(QStringLiteral("  ") + note);
    }
    // Counts the lines that will be written, not the strings that were sent, because
    // TaskSteps::writable comes between them. The task line is taken off: four added lines mean
    // three notes.
    const qsizetype written = added.size() - 1;
    Text::appendLines(*lines, added);
    // A returned value is the failure text and an empty optional is success, so the reply below is
    // reached only after the write went through.
    if (auto failure = writeLines(*lines, path))
        return textContent(*failure);
    // The full line is echoed, so the agent sees its values in the form they were stored in.
    QString reply = QStringLiteral("Added: ") + line;
    if (written > 0)
        reply += QStringLiteral(" (") + QString::number(written) + QStringLiteral(" notes)");
    return textContent(reply);
}

// Replaces the whole note block and never merges with the old one. Both arguments must be there,
// because a missing notes array read as an empty one would wipe the notes.
QJsonObject toolUpdateTaskNotes(const QJsonObject& args)
{
    const QJsonValue titleValue = args.value(QLatin1String("title"));
    const auto notes = stringArray(args.value(QLatin1String("notes")));
    if (!titleValue.isString() || !notes)
        return textContent(QStringLiteral("Error: title and notes are required"));
    const QString title = titleValue.toString();
    // With both flags off, a done task can be given notes too. When the same full title is both
    // open and done, the open one is taken.
    const TaskLookup found = lookupTask(title, false, false);
    if (found.kind != TaskLookup::Kind::one)
        return textContent(found.refusal(title, notFound(title)));
    TaskHit hit = *found.hit;
    // The old count is needed before the list changes, both for the removal and for telling
    // whether the task and its notes reach the end of the list.
    const qsizetype old = countNoteLines(hit.lines, hit.index);
    // The task ends a file without a final break: its notes end it with one, as an added line does.
    const bool last = hit.index + 1 + old == hit.lines.size();
    hit.lines.remove(hit.index + 1, old);
    // The old block is gone by now, so inserting at index + 1, index + 2 and so on keeps the given
    // order. An empty list leaves the task without notes.
    const QStringList pieces = TaskSteps::writable(*notes);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        hit.lines.insert(hit.index + 1 + i, QStringLiteral("  ") + pieces[i]);
    // An empty last entry is what a final line break looks like in the list. With the task at 4,
    // two old notes and 7 lines, 4 + 1 + 2 equals 7, so one is added; a file that already ended
    // with a break has a further empty line and is left alone.
    if (last)
        hit.lines.append(QString());
    if (auto failure = writeLines(hit.lines, hit.file.path))
        return textContent(*failure);
    // The edits were all below the task line, so its index still holds.
    return textContent(QStringLiteral("Updated notes on: ") + Text::trimmed(hit.lines[hit.index]) + QStringLiteral(" (")
                       + QString::number(pieces.size()) + QStringLiteral(" notes)"));
}

// Deletes nothing: the task line is marked and stays in the file with its notes, and the decision
// is left to the user.
QJsonObject toolRemoveTask(const QJsonObject& args)
{
    const QString title = Text::trimmed(args.value(QLatin1String("title")).toString());
    if (title.isEmpty())
        return textContent(QStringLiteral("Error: title is required"));
    const TaskLookup found = lookupTask(title, false, false);
    if (found.kind != TaskLookup::Kind::one)
        return textContent(found.refusal(title, notFound(title)));
    TaskHit hit = *found.hit;
    // A task that is already marked is not marked again, so the first asker's name stays on the
    // line.
    if (const auto asker = RemovalRequest::requester(hit.lines[hit.index])) {
        return textContent(u'"' + hit.title + QStringLiteral("\" is already waiting for the user to remove or keep it (asked by ")
                           + *asker + QStringLiteral("). Nothing was changed."));
    }
    // One line is swapped for its marked form and the line count stays the same, so the notes
    // remain under their task.
    hit.lines[hit.index] = RemovalRequest::mark(hit.lines[hit.index], values().agentName);
    if (auto failure = writeLines(hit.lines, hit.file.path))
        return textContent(*failure);
    return textContent(QStringLiteral("Asked the user to remove \"") + hit.title
                       + QStringLiteral("\". It stays on their list, notes and all, until they tap Remove in Corvantis — "
                                        "tell them it is waiting there."));
}

} // namespace corvantis::mcp
