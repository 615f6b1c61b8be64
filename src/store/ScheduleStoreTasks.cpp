#include "store/ScheduleStore.h"

#include "store/AttachmentService.h"
#include "store/VaultFiles.h"
#include "vault/TodoParser.h"
#include "util/Clock.h"
#include "records/RemovalRequest.h"
#include "records/Reminder.h"
#include "records/RepeatLine.h"
#include "records/TaskTimer.h"
#include "util/Text.h"

namespace corvantis {
namespace {

using Intents = std::vector<Intent>;

void removeWithNotes(QStringList& lines, int at)
{
    lines.remove(at, 1 + TodoParser::noteLineCount(lines, at));
}

// Blank input becomes "no value", so setToken and the field maps don't receive an empty string for
// a cleared field.
std::optional<QString> trimmedOrNone(const QString& value)
{
    const QString t = Text::trimmed(value);
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

QString ScheduleStore::stepNotFoundNotice()
{
    return QStringLiteral("couldn't find that step in the task's notes — they may have been edited, nothing was written");
}

bool ScheduleStore::addTask(const QString& raw, const QStringList& notes)
{
    const QString text = Text::trimmed(raw);
    if (text.isEmpty())
        return false;
    return addTaskLine(text, notes);
}

void ScheduleStore::applyTaskEdit(const TodoItem& task, const QString& title, const QString& project,
                                  const QString& effort, const QString& deadline, const QString& deferUntil,
                                  std::optional<int> priority, const QString& repeatToken, const QStringList& notes,
                                  const QList<Attachment>& attachments, const std::optional<QString>& owner,
                                  const std::optional<QString>& remind)
{
    (void)owner; // who does the task is the co-worker bridge's business, not a token of the line
    // A blank title abandons the whole edit, including changes to notes and attachments.
    if (Text::trimmed(title).isEmpty())
        return;
    const std::optional<QString> priorityText = priority ? std::optional<QString>(QString::number(*priority)) : std::nullopt;
    // Builds the new line from the line it is given, not from `task`, so it works on the text as
    // it stands when the callback runs. Both callbacks use it, which keeps the stated line and the
    // written line the same.
    const auto rewrite = [=](const QString& line) {
        QString out = TodoParser::setTitle(line, title);
        out = TodoParser::setToken(out, u"project", trimmedOrNone(project));
        out = TodoParser::setToken(out, u"effort", trimmedOrNone(effort));
        out = TodoParser::setToken(out, u"deadline", trimmedOrNone(deadline));
        out = TodoParser::setToken(out, u"defer", trimmedOrNone(deferUntil));
        out = TodoParser::setToken(out, u"priority", priorityText);
        out = TodoParser::setToken(out, u"repeat", trimmedOrNone(repeatToken));
        out = TodoParser::setToken(out, u"attach", TodoParser::attachToken(attachments));
        // There are two levels here: no `remind` at all leaves the line's reminder untouched,
        // while a blank one is passed on as no value.
        if (remind)
            out = TodoParser::setToken(out, u"remind", trimmedOrNone(*remind));
        return out;
    };
    // Mirrors the tokens set in `rewrite`, apart from the attachments, which appear only in the
    // rewritten line. A token added to one usually belongs in the other too.
    FieldMap fields;
    fields.insert(QStringLiteral("title"), title);
    fields.insert(QStringLiteral("project"), trimmedOrNone(project));
    fields.insert(QStringLiteral("effort"), trimmedOrNone(effort));
    fields.insert(QStringLiteral("deadline"), trimmedOrNone(deadline));
    fields.insert(QStringLiteral("defer"), trimmedOrNone(deferUntil));
    fields.insert(QStringLiteral("priority"), priorityText);
    fields.insert(QStringLiteral("repeat"), trimmedOrNone(repeatToken));
    if (remind)
        fields.insert(QStringLiteral("remind"), trimmedOrNone(*remind));
    editTask(
        task, false,
        [&](const QStringList& lines, int at) {
            Intents said;
            // Without a target no intent is stated; the line change in the second callback doesn't
            // depend on it.
            if (const auto t = target(at))
                said.push_back(intent::Edit{*t, rewrite(lines[at]), fields});
            return said;
        },
        [&](QStringList& lines, int at) {
            lines[at] = rewrite(lines[at]);
            TodoParser::updateNotes(lines, at, notes);
            return true;
        });
    // Looks at attachments the edit dropped: going from a and b to b alone checks only a. The
    // edit's result isn't needed, since a line that still names the file keeps it.
    for (const Attachment& old : task.attachments) {
        if (!attachments.contains(old))
            deleteAttachmentFileIfUnreferenced(old);
    }
    if (const QString name = Text::trimmed(project); !name.isEmpty())
        saveProjectIfNew(name);
    recompute();
}

void ScheduleStore::deleteAttachmentFileIfUnreferenced(const Attachment& attachment)
{
    // The lines are those the last read pass or write left: a refused write re-read the file.
    for (const QString& line : std::as_const(m_rawTodoLines)) {
        if (line.contains(attachment.relativePath))
            return;
    }
    AttachmentService::deleteFile(attachment, m_home);
}

void ScheduleStore::removeTask(const TodoItem& task)
{
    editTask(
        task, false,
        [this](const QStringList&, int at) {
            Intents said;
            if (const auto t = target(at))
                said.push_back(intent::Remove{*t});
            return said;
        },
        [](QStringList& lines, int at) {
            removeWithNotes(lines, at);
            return true;
        });
    // By now the task's own line no longer counts as a reference, so only other tasks can keep
    // these files.
    for (const Attachment& a : task.attachments)
        deleteAttachmentFileIfUnreferenced(a);
}

void ScheduleStore::keepTask(const TodoItem& task)
{
    // Read once, so the intent and the written line carry the same date even if midnight passes
    // between them.
    const QString today = todayString();
    const auto rewrite = [today](const QString& line) { return TodoParser::setToken(line, u"kept", today); };
    editTask(
        task, false,
        [&](const QStringList& lines, int at) {
            Intents said;
            if (const auto t = target(at))
                said.push_back(intent::Edit{*t, rewrite(lines[at]), FieldMap{{QStringLiteral("kept"), today}}});
            return said;
        },
        [&](QStringList& lines, int at) {
            lines[at] = rewrite(lines[at]);
            return true;
        });
}

bool ScheduleStore::setStep(const TodoItem& task, const TaskStep& step, bool done)
{
    return editTask(
        task, false,
        [this](const QStringList& lines, int at) {
            Intents said;
            // The task line goes into the intent unchanged and with no fields, because the step is
            // looked up in the notes below it.
            if (const auto t = target(at))
                said.push_back(intent::Edit{*t, lines[at], {}});
            return said;
        },
        [&](QStringList& lines, int at) {
            if (TodoParser::setStep(lines, at, step, done))
                return true;
            // The notes may have changed since the screen showed them, so a missing step is
            // reported and the edit is called off.
            setVaultNotice(stepNotFoundNotice());
            return false;
        });
}

void ScheduleStore::startTimer(const TodoItem& task)
{
    // One instant serves both callbacks; reading the clock in each could state one time and write
    // another.
    const QDateTime now = Clock::current().now();
    editTask(
        task, true,
        [&](const QStringList& lines, int at) {
            Intents said;
            QStringList copy = lines;
            // Starting a timer can change more than one line, so it is tried on a copy and each
            // index it reports gets its own intent, with the fields read from the changed copy.
            for (const qsizetype i : TaskTimer::start(copy, at, now)) {
                if (const auto t = target(int(i)))
                    said.push_back(intent::Edit{*t, copy[i], timerFields(copy[i])});
            }
            return said;
        },
        [&](QStringList& lines, int at) { return !TaskTimer::start(lines, at, now).isEmpty(); });
}

void ScheduleStore::pauseTimer(const TodoItem& task)
{
    const QDateTime now = Clock::current().now();
    editTask(
        task, true,
        [&](const QStringList& lines, int at) {
            Intents said;
            // The same call is repeated in the second callback with the same `now`, so both
            // produce the same paused line.
            const QString paused = TaskTimer::pause(lines[at], now);
            if (const auto t = target(at))
                said.push_back(intent::Edit{*t, paused, timerFields(paused)});
            return said;
        },
        [&](QStringList& lines, int at) {
            const QString paused = TaskTimer::pause(lines[at], now);
            if (paused == lines[at])
                return false; // no timer was running
            lines[at] = paused;
            return true;
        });
}

void ScheduleStore::uncompleteTask(const TodoItem& task)
{
    // Reopening swaps the done prefix for the open one and also passes the line through
    // RepeatLine::disarm; the uncomplete method for log entries does the same.
    const auto reopen = [](const QString& line) {
        QString out = line;
        out.replace(TodoParser::donePrefix.toString(), TodoParser::openPrefix.toString());
        return RepeatLine::disarm(out);
    };
    const bool wrote = editTask(
        task, false,
        [&](const QStringList& lines, int at) {
            Intents said;
            if (const auto t = target(at))
                said.push_back(intent::Uncomplete{*t, reopen(lines[at])});
            return said;
        },
        [&](QStringList& lines, int at) {
            lines[at] = reopen(lines[at]);
            return true;
        });
    // The log entry goes only after the line was reopened. Otherwise a task that is still ticked
    // off would vanish from today's log.
    if (!wrote)
        return;
    removeDoneEntry(task.title, std::nullopt, todayString());
    recompute();
}

void ScheduleStore::acceptProposal(const TodoItem& task)
{
    const auto accept = [](const QString& line) {
        QString out = line;
        // replace() changes `out` and returns a reference to it, but the lambda's deduced return
        // type is a plain QString, so the caller gets its own copy.
        return out.replace(TodoParser::proposedPrefix.toString(), TodoParser::openPrefix.toString());
    };
    editTask(
        task, false,
        [&](const QStringList& lines, int at) {
            Intents said;
            if (lines[at].contains(TodoParser::proposedPrefix)) {
                if (const auto t = target(at))
                    said.push_back(intent::Accept{*t, accept(lines[at])});
            }
            return said;
        },
        [&](QStringList& lines, int at) {
            // The line is checked again here because the proposal may have been settled since it
            // was shown; then the person gets a notice and the line stays as it is.
            if (!lines[at].contains(TodoParser::proposedPrefix)) {
                setVaultNotice(notFoundNotice());
                return false;
            }
            lines[at] = accept(lines[at]);
            return true;
        });
}

void ScheduleStore::rejectProposal(const TodoItem& task)
{
    const bool wrote = editTask(
        task, false,
        [this](const QStringList&, int at) {
            Intents said;
            if (const auto t = target(at))
                said.push_back(intent::Reject{*t});
            return said;
        },
        [this](QStringList& lines, int at) {
            // Guards the deletion: if the proposal has meanwhile become an ordinary task, removing
            // it here would lose real work.
            if (!lines[at].contains(TodoParser::proposedPrefix)) {
                setVaultNotice(notFoundNotice());
                return false;
            }
            removeWithNotes(lines, at);
            return true;
        });
    // The marker records a rejection that took place, so a refused edit leaves no trace in the
    // log.
    if (wrote)
        appendDayMarker(QStringLiteral("rejected: ") + task.title);
}

void ScheduleStore::confirmRemoval(const TodoItem& task)
{
    const bool wrote = editTask(
        task, false,
        [this](const QStringList&, int at) {
            Intents said;
            if (const auto t = target(at))
                said.push_back(intent::Remove{*t});
            return said;
        },
        [this](QStringList& lines, int at) {
            // Only a line that still carries a removal request may go. If the request was
            // withdrawn, the task stays and a notice is shown.
            if (!RemovalRequest::requester(lines[at])) {
                setVaultNotice(notFoundNotice());
                return false;
            }
            removeWithNotes(lines, at);
            return true;
        });
    if (!wrote)
        return;
    // For a task "Buy milk" with no known requester the marker reads "removed: Buy milk (asked by
    // an agent)".
    appendDayMarker(QStringLiteral("removed: ") + task.title + QStringLiteral(" (asked by ")
                    + task.removalRequestedBy.value_or(QStringLiteral("an agent")) + u')');
    for (const Attachment& a : task.attachments)
        deleteAttachmentFileIfUnreferenced(a);
}

void ScheduleStore::declineRemoval(const TodoItem& task)
{
    // The task itself stays; only the request is cleared from its line.
    editTask(
        task, false,
        [this](const QStringList& lines, int at) {
            Intents said;
            if (const auto t = target(at))
                said.push_back(intent::Edit{*t, RemovalRequest::clear(lines[at]), {}});
            return said;
        },
        [](QStringList& lines, int at) {
            // The agent may have withdrawn its request meanwhile: nothing to do, nothing to say.
            if (!RemovalRequest::requester(lines[at]))
                return false;
            lines[at] = RemovalRequest::clear(lines[at]);
            return true;
        });
}

bool ScheduleStore::setReminder(const TodoItem& task, const std::optional<QDateTime>& at)
{
    // Without `at` there is no stamp, so the field map states the reminder as having no value.
    const std::optional<QString> stamp = at ? std::optional<QString>(Reminder::stamp(*at)) : std::nullopt;
    return editTask(
        task, false,
        [&](const QStringList& lines, int i) {
            Intents said;
            if (const auto t = target(i))
                said.push_back(intent::Edit{*t, Reminder::setting(at, lines[i]), FieldMap{{Reminder::key, stamp}}});
            return said;
        },
        [&](QStringList& lines, int i) {
            lines[i] = Reminder::setting(at, lines[i]);
            return true;
        });
}

std::optional<TodoItem> ScheduleStore::openTask(const QString& title, const std::optional<QDateTime>& remindAt)
{
    // Takes in fresh lines before searching, so the task handed back reflects the current document
    // and not an older parse.
    adoptFreshLines();
    std::optional<TodoItem> first;
    for (const TodoItem& item : TodoParser::parse(m_rawTodoLines)) {
        if (item.title != title)
            continue;
        // Remembers the first task with this title as the fallback. With two "Call bank" tasks
        // reminding at 09:00 and 14:00, asking for 14:00 returns the second, and asking for 16:00
        // returns the first.
        if (!first)
            first = item;
        // With no reminder time to tell namesakes apart, the first match is the answer.
        if (!remindAt)
            break;
        if (item.remindAt == remindAt)
            return item;
    }
    return first;
}

bool ScheduleStore::snoozeReminded(const QString& title, const std::optional<QDateTime>& remindAt, const QDateTime& until)
{
    const auto task = openTask(title, remindAt);
    // The task may have been finished, renamed or removed since the reminder was shown; false
    // tells the caller that nothing was snoozed.
    if (!task)
        return false;
    return setReminder(*task, until);
}

} // namespace corvantis
