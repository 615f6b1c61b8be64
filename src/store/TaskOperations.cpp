#include "store/TaskOperations.h"

#include "ledger/Blockify.h"
#include "records/CompletionJournal.h"
#include "records/RemovalRequest.h"
#include "records/Reminder.h"
#include "records/RepeatLine.h"
#include "records/TaskTimer.h"
#include "store/AttachmentService.h"
#include "store/ScheduleStore.h"
#include "store/VaultFiles.h"
#include "vault/VaultFolder.h"
#include "store/TaskLookup.h"
#include "store/WritePath.h"
#include "util/Clock.h"
#include "util/Text.h"
#include "vault/TodoParser.h"

namespace corvantis {
namespace {

using Intents = std::vector<Intent>;

void removeWithNotes(QStringList& lines, int at)
{
    lines.remove(at, 1 + TodoParser::noteLineCount(lines, at));
}

std::optional<QString> trimmedOrNone(const QString& value)
{
    const QString t = Text::trimmed(value);
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Records the rewritten line of the task as an edit with `fields`.
auto editIntents(const FieldMap& fields)
{
    return [fields](const QStringList& before, const QStringList& after, int at) {
        Intents said;
        if (const auto t = WritePath::target(before, at))
            said.push_back(intent::Edit{*t, after[at], fields});
        return said;
    };
}

// A change that rewrites the task's one line and records it as an edit with `fields`.
WritePath::TaskChange lineRewrite(unsigned kinds, const std::function<QString(const QString&)>& rewrite,
                                  const FieldMap& fields)
{
    WritePath::TaskChange change;
    change.kinds = kinds;
    change.edit = [rewrite](QStringList& lines, int at) {
        lines[at] = rewrite(lines[at]);
        return true;
    };
    change.intents = editIntents(fields);
    return change;
}

// A change that takes the task's line and notes out of the file; a rejected proposal is
// recorded as such.
WritePath::TaskChange removal(unsigned kinds, bool reject)
{
    WritePath::TaskChange change;
    change.kinds = kinds;
    change.edit = [](QStringList& lines, int at) {
        removeWithNotes(lines, at);
        return true;
    };
    change.intents = [reject](const QStringList& before, const QStringList&, int at) {
        Intents said;
        if (const auto t = WritePath::target(before, at)) {
            if (reject)
                said.push_back(intent::Reject{*t});
            else
                said.push_back(intent::Remove{*t});
        }
        return said;
    };
    return change;
}

// A task taken out of todos.md with the day marker that says why (a proposal rejected, a
// removal confirmed): the line and the marker are one change to the person, and a kill between
// them would leave the task gone with no word of why. One hold covers both writes, and a note
// of the pair, kept until the marker is in, lets whoever next takes the vault lock finish it.
bool takeOutWithMarker(ScheduleStore& store, WritePath& write, const TodoItem& task, WritePath::TaskChange change,
                       const QString& marker)
{
    bool noted = false;
    change.beforeWrite = [&](const QStringList&, const QStringList& after, int) {
        noted = store.doneLogWriter().noteMarked(after, marker) || noted;
    };
    change.afterWrite = [&](const QStringList&, int) { store.appendDayMarker(marker); };
    change.settled = [&](bool) {
        if (noted)
            CompletionJournal::clear(store.schedulerDir());
    };
    return write.changeTask(task, change);
}

} // namespace

TaskOperations::TaskOperations(ScheduleStore& store, WritePath& write) : m_store(store), m_write(write) {}

QString TaskOperations::stepNotFoundNotice()
{
    return QStringLiteral("couldn't find that step in the task's notes — they may have been edited, nothing was written");
}

bool TaskOperations::addTask(const QString& raw, const QStringList& notes)
{
    const QString text = Text::trimmed(raw);
    if (text.isEmpty())
        return false;
    return addTaskLine(text, notes);
}

bool TaskOperations::addTaskLine(const QString& raw, const QStringList& notes)
{
    m_write.adoptFreshLines();
    const QString line = Text::singleLine(raw);
    const auto append = [line, notes](QStringList& lines) {
        TodoParser::append(lines, line, notes);
        return true;
    };
    QStringList copy = m_store.m_rawTodoLines;
    append(copy);
    const int ordinal = int(Blockify::blocks(m_store.m_rawTodoLines, FileKind::todos).size());
    m_store.setRawTodoLines(copy);
    m_write.markSelfWrite();
    const bool wrote = m_write.writeBack({intent::Append{QStringLiteral("- [ ] ") + line, notes, ordinal}}, append);
    m_store.recompute();
    return wrote;
}

namespace {

// One field of the editor: how it is written onto a line, and how a parsed task reads it back.
struct EditorField {
    const char* name;
    std::function<void(TaskOperations::TaskEdit& to, const TaskOperations::TaskEdit& from)> take;
    std::function<bool(const TaskOperations::TaskEdit&)> isSet;
    std::function<QString(const QString& line, const TaskOperations::TaskEdit&)> write;
    std::function<bool(const TodoItem&, const TodoItem&)> reads; // whether two tasks read the same
    std::function<std::optional<QString>(const TaskOperations::TaskEdit&)> recorded; // the intent's field
};

template <typename T>
std::function<bool(const TodoItem&, const TodoItem&)> same(T TodoItem::*member)
{
    return [member](const TodoItem& a, const TodoItem& b) { return a.*member == b.*member; };
}

template <typename T>
std::function<bool(const TodoItem&, const TodoItem&)> same(const T& (TodoItem::*getter)() const)
{
    return [getter](const TodoItem& a, const TodoItem& b) { return (a.*getter)() == (b.*getter)(); };
}

QString tokenWriter(const QString& line, QStringView key, const std::optional<QString>& text)
{
    return TodoParser::setToken(line, key, text ? trimmedOrNone(*text) : std::nullopt);
}

// In the order the editor has always written them; a rewritten token moves to the end.
const QList<EditorField>& editorFields()
{
    using E = TaskOperations::TaskEdit;
    static const QList<EditorField> fields{
        {"title", [](E& to, const E& from) { to.title = from.title; },
         [](const E& e) { return e.title.has_value(); },
         [](const QString& line, const E& e) { return TodoParser::setTitle(line, *e.title); }, same(&TodoItem::title),
         [](const E& e) { return e.title; }},
        {"project", [](E& to, const E& from) { to.project = from.project; },
         [](const E& e) { return e.project.has_value(); },
         [](const QString& line, const E& e) { return tokenWriter(line, u"project", e.project); },
         same(&TodoItem::project), [](const E& e) { return trimmedOrNone(*e.project); }},
        {"effort", [](E& to, const E& from) { to.effort = from.effort; },
         [](const E& e) { return e.effort.has_value(); },
         [](const QString& line, const E& e) { return tokenWriter(line, u"effort", e.effort); },
         [](const TodoItem& a, const TodoItem& b) {
             return a.effortSpecified == b.effortSpecified && a.effortMinutes == b.effortMinutes;
         },
         [](const E& e) { return trimmedOrNone(*e.effort); }},
        {"deadline", [](E& to, const E& from) { to.deadline = from.deadline; },
         [](const E& e) { return e.deadline.has_value(); },
         [](const QString& line, const E& e) { return tokenWriter(line, u"deadline", e.deadline); },
         same(&TodoItem::deadline), [](const E& e) { return trimmedOrNone(*e.deadline); }},
        {"defer", [](E& to, const E& from) { to.deferUntil = from.deferUntil; },
         [](const E& e) { return e.deferUntil.has_value(); },
         [](const QString& line, const E& e) { return tokenWriter(line, u"defer", e.deferUntil); },
         same(&TodoItem::deferUntil), [](const E& e) { return trimmedOrNone(*e.deferUntil); }},
        {"priority", [](E& to, const E& from) { to.priority = from.priority; },
         [](const E& e) { return e.priority.has_value(); },
         [](const QString& line, const E& e) {
             return TodoParser::setToken(line, u"priority",
                                         *e.priority ? std::optional<QString>(QString::number(**e.priority)) : std::nullopt);
         },
         same(&TodoItem::priority),
         [](const E& e) { return *e.priority ? std::optional<QString>(QString::number(**e.priority)) : std::nullopt; }},
        {"repeat", [](E& to, const E& from) { to.repeat = from.repeat; },
         [](const E& e) { return e.repeat.has_value(); },
         [](const QString& line, const E& e) { return tokenWriter(line, u"repeat", e.repeat); },
         same(&TodoItem::repeatRule), [](const E& e) { return trimmedOrNone(*e.repeat); }},
        {"attach", [](E& to, const E& from) { to.attachments = from.attachments; },
         [](const E& e) { return e.attachments.has_value(); },
         [](const QString& line, const E& e) {
             return TodoParser::setToken(line, u"attach", TodoParser::attachToken(*e.attachments));
         },
         same(&TodoItem::attachments), [](const E&) { return std::optional<QString>(); }},
        {"remind", [](E& to, const E& from) { to.remind = from.remind; },
         [](const E& e) { return e.remind.has_value(); },
         [](const QString& line, const E& e) { return tokenWriter(line, u"remind", e.remind); },
         same(&TodoItem::remindAt), [](const E& e) { return trimmedOrNone(*e.remind); }},
    };
    return fields;
}

// The task a block of lines describes: its line at `at` and the notes under it.
TodoItem parsedBlock(const QStringList& lines, int at)
{
    const QList<TodoItem> items = TodoParser::parseAll(lines.mid(at, 1 + TodoParser::noteLineCount(lines, at)));
    return items.isEmpty() ? TodoItem{} : items.first();
}

// What the edit makes of the task line at `at`: the changed fields written, the notes replaced
// when given. Done in the whole document, so notes that end it end it with a line break.
void applyEdit(QStringList& lines, qsizetype at, const TaskOperations::TaskEdit& edit)
{
    for (const EditorField& field : editorFields()) {
        if (field.isSet(edit))
            lines[at] = field.write(lines[at], edit);
    }
    if (edit.notes)
        TodoParser::updateNotes(lines, at, *edit.notes);
}

} // namespace

bool TaskOperations::TaskEdit::isEmpty() const
{
    return *this == TaskEdit{};
}

QString TaskOperations::completedMeanwhileNotice()
{
    return QStringLiteral("that task was completed while you were editing it — nothing was saved");
}

QString TaskOperations::editedMeanwhileNotice()
{
    return QStringLiteral("that task changed while you were editing it — nothing was saved, your edit is still open");
}

TaskOperations::TaskEdit TaskOperations::changedFields(const TodoItem& asRead, const QString& title,
                                                       const QString& project, const QString& effort,
                                                       const QString& deadline, const QString& deferUntil,
                                                       std::optional<int> priority, const QString& repeatToken,
                                                       const QStringList& notes, const QList<Attachment>& attachments,
                                                       const std::optional<QString>& remind)
{
    TaskEdit all;
    all.title = title;
    all.project = project;
    all.effort = effort;
    all.deadline = deadline;
    all.deferUntil = deferUntil;
    all.priority = priority;
    all.repeat = repeatToken;
    all.notes = notes;
    all.attachments = attachments;
    all.remind = remind;
    // Each field is written alone onto a bare line and read back as the parser reads it, so
    // "60m" for an effort of "1h" or a reordered blank counts as unchanged.
    TaskEdit changed;
    const QStringList bare{QStringLiteral("- [ ] ") + asRead.title};
    for (const EditorField& field : editorFields()) {
        if (!field.isSet(all))
            continue;
        QString line = bare.first();
        line = field.write(line, all);
        if (field.reads(parsedBlock({line}, 0), asRead))
            continue;
        field.take(changed, all);
    }
    QStringList noted = bare;
    TodoParser::updateNotes(noted, 0, notes);
    if (parsedBlock(noted, 0).notes != asRead.notes)
        changed.notes = notes;
    return changed;
}

bool TaskOperations::saveTaskEdit(const TodoItem& asRead, const TaskEdit& edit)
{
    // Judged as the line will hold it: a title of line breaks alone is no title either.
    if (edit.title && Text::trimmed(Text::tokenValue(*edit.title)).isEmpty())
        return false;
    // Completed meanwhile: saving would write old tokens over what the completion armed.
    m_write.adoptFreshLines(asRead.file());
    const QStringList& now = m_store.m_rawTodoLines;
    if (!TaskLookup::find(now, asRead, TaskLookup::open).found()
        && TaskLookup::find(now, asRead, TaskLookup::done).found()) {
        m_store.setVaultNotice(completedMeanwhileNotice());
        m_store.recompute();
        return false;
    }
    if (edit.isEmpty())
        return m_write.locate(now, asRead, TaskLookup::open) >= 0;

    FieldMap fields;
    for (const EditorField& field : editorFields()) {
        if (field.isSet(edit) && QString::fromLatin1(field.name) != u"attach")
            fields.insert(QString::fromLatin1(field.name), field.recorded(edit));
    }
    WritePath::TaskChange change;
    change.kinds = TaskLookup::open;
    change.edit = [this, &asRead, &edit](QStringList& lines, int at) {
        const TodoItem current = parsedBlock(lines, at);
        QStringList bare{QStringLiteral("- [ ] ") + asRead.title};
        applyEdit(bare, 0, edit);
        const TodoItem wanted = parsedBlock(bare, 0);
        // A field changed both here and outside, to different things: the person decides.
        for (const EditorField& field : editorFields()) {
            if (field.isSet(edit) && !field.reads(current, asRead) && !field.reads(current, wanted)) {
                m_store.setVaultNotice(editedMeanwhileNotice());
                return false;
            }
        }
        if (edit.notes && current.notes != asRead.notes && current.notes != wanted.notes) {
            m_store.setVaultNotice(editedMeanwhileNotice());
            return false;
        }
        applyEdit(lines, at, edit);
        return true;
    };
    change.intents = editIntents(fields);
    const bool wrote = m_write.changeTask(asRead, change);
    if (wrote && edit.attachments) {
        for (const Attachment& old : asRead.attachments()) {
            if (!edit.attachments->contains(old))
                deleteAttachmentFileIfUnreferenced(old);
        }
    }
    // A refused save changes nothing: the project it named joins memory.md only with the line.
    if (wrote && edit.project) {
        if (const QString name = Text::trimmed(*edit.project); !name.isEmpty())
            m_store.saveProjectIfNew(name);
    }
    return wrote;
}

void TaskOperations::applyTaskEdit(const TodoItem& task, const QString& title, const QString& project,
                                   const QString& effort, const QString& deadline, const QString& deferUntil,
                                   std::optional<int> priority, const QString& repeatToken, const QStringList& notes,
                                   const QList<Attachment>& attachments, const std::optional<QString>& owner,
                                   const std::optional<QString>& remind)
{
    (void)owner; // who does the task is the co-worker bridge's business, not a token of the line
    if (Text::trimmed(title).isEmpty())
        return;
    const bool saved = saveTaskEdit(task, changedFields(task, title, project, effort, deadline, deferUntil, priority,
                                                        repeatToken, notes, attachments, remind));
    // A project named in a saved edit joins memory.md even when the line already carried it.
    if (const QString name = Text::trimmed(project); saved && !name.isEmpty())
        m_store.saveProjectIfNew(name);
}

void TaskOperations::deleteAttachmentFileIfUnreferenced(const Attachment& attachment)
{
    // The lines are those the last read pass or write left: a refused write re-read the file.
    for (const QString& line : std::as_const(m_store.m_rawTodoLines)) {
        if (line.contains(attachment.relativePath))
            return;
    }
    AttachmentService::deleteFile(attachment, m_store.m_home);
}

bool TaskOperations::removeTask(const TodoItem& task)
{
    const bool wrote = m_write.changeTask(task, removal(TaskLookup::open, false));
    for (const Attachment& a : task.attachments())
        deleteAttachmentFileIfUnreferenced(a);
    return wrote;
}

void TaskOperations::keepTask(const TodoItem& task)
{
    const QString today = m_store.todayString();
    m_write.changeTask(task, lineRewrite(
                                 TaskLookup::open, [today](const QString& line) { return TodoParser::setToken(line, u"kept", today); },
                                 FieldMap{{QStringLiteral("kept"), today}}));
}

bool TaskOperations::setStep(const TodoItem& task, const TaskStep& step, bool done)
{
    WritePath::TaskChange change;
    change.kinds = TaskLookup::open;
    change.edit = [this, step, done](QStringList& lines, int at) {
        if (TodoParser::setStep(lines, at, step, done))
            return true;
        m_store.setVaultNotice(stepNotFoundNotice());
        return false;
    };
    change.intents = [](const QStringList& before, const QStringList&, int at) {
        Intents said;
        if (const auto t = WritePath::target(before, at))
            said.push_back(intent::Edit{*t, before[at], {}});
        return said;
    };
    return m_write.changeTask(task, change);
}

void TaskOperations::startTimer(const TodoItem& task)
{
    const QDateTime now = Clock::current().now();
    WritePath::TaskChange change;
    change.kinds = TaskLookup::open;
    change.edit = [now](QStringList& lines, int at) { return !TaskTimer::start(lines, at, now).isEmpty(); };
    change.intents = [](const QStringList& before, const QStringList& after, int) {
        return WritePath::editsOfChangedLines(before, after, &WritePath::timerFields);
    };
    m_write.changeTask(task, change);
}

void TaskOperations::pauseTimer(const TodoItem& task)
{
    const QDateTime now = Clock::current().now();
    WritePath::TaskChange change = lineRewrite(TaskLookup::open, {}, {});
    change.edit = [now](QStringList& lines, int at) {
        const QString paused = TaskTimer::pause(lines[at], now);
        if (paused == lines[at])
            return false; // no timer was running
        lines[at] = paused;
        return true;
    };
    change.intents = [](const QStringList& before, const QStringList& after, int at) {
        Intents said;
        if (const auto t = WritePath::target(before, at))
            said.push_back(intent::Edit{*t, after[at], WritePath::timerFields(after[at])});
        return said;
    };
    m_write.changeTask(task, change);
}

bool TaskOperations::completeTask(const TodoItem& task)
{
    const QDateTime now = Clock::current().now();
    WritePath::TaskChange change;
    change.kinds = TaskLookup::open;
    // A done.md that cannot be read now (a cloud placeholder, damaged text) could not take the
    // entry: ticking the task off anyway would lose it from the log.
    change.ready = [this] {
        if (VaultFolder::status(m_store.documentPath(QStringLiteral("done.md"))) != VaultFolder::FileStatus::unreadable)
            return true;
        m_store.setVaultNotice(QStringLiteral("done.md isn't readable right now — the task stays open, retry shortly"));
        return false;
    };
    change.edit = [now](QStringList& lines, int at) {
        QString line = lines[at];
        const qsizetype prefix = line.indexOf(TodoParser::openPrefix);
        if (prefix < 0)
            return false;
        line.replace(prefix, TodoParser::openPrefix.size(), TodoParser::donePrefix.toString());
        line = TaskTimer::pause(line, now);
        if (RepeatLine::rule(line))
            line = RepeatLine::arm(line, now);
        lines[at] = line;
        return true;
    };
    // The index is told the line as written: timer paused, repeat armed.
    change.intents = [now](const QStringList& before, const QStringList& after, int at) {
        Intents said;
        if (const auto t = WritePath::target(before, at))
            said.push_back(intent::Complete{*t, after[at], now.toLocalTime().toString(QStringLiteral("HH:mm"))});
        return said;
    };
    // The tick and the log entry are one change to the person: the write path holds the lock
    // across both writes, and a note of the pair, kept until the entry is in, lets whoever next
    // takes the lock finish it should this process die between them.
    const QString vault = m_store.schedulerDir();
    std::optional<CompletionJournal::Entry> noted;
    change.beforeWrite = [&](const QStringList& before, const QStringList& after, int at) {
        TodoItem logged = task;
        logged.setSpentMinutes(TaskTimer::spentMinutes(after[at]));
        logged.setRanMinutes(TaskTimer::ranMinutes(after[at]));
        logged.setTimerStartedAt(std::nullopt);
        noted = m_store.doneLogWriter().completionEntry(logged);
        noted->document = m_store.documentPath(QStringLiteral("todos.md"));
        noted->line = after[at];
        noted->linesBefore = int(before.count(after[at]));
        CompletionJournal::write(vault, *noted);
    };
    change.afterWrite = [&](const QStringList&, int) {
        if (noted)
            m_store.doneLogWriter().logEntry(*noted);
    };
    change.settled = [&](bool) {
        if (noted)
            CompletionJournal::clear(vault);
    };
    // The read pass after the change runs under the same hold, so it takes both documents as
    // written instead of reading them back: no other writer can have come between.
    const WritePath::Hold held = m_write.hold();
    return m_write.changeTask(task, change);
}

void TaskOperations::uncompleteTask(const TodoItem& task)
{
    const auto reopen = [](const QString& line) {
        QString out = line;
        out.replace(TodoParser::donePrefix.toString(), TodoParser::openPrefix.toString());
        return RepeatLine::disarm(out);
    };
    WritePath::TaskChange change = lineRewrite(TaskLookup::done, reopen, {});
    change.intents = [](const QStringList& before, const QStringList& after, int at) {
        Intents said;
        if (const auto t = WritePath::target(before, at))
            said.push_back(intent::Uncomplete{*t, after[at]});
        return said;
    };
    // The line and today's entry leave together: one hold covers both writes, and a note of the
    // pair, kept until the entry is out, lets whoever next takes the lock finish it should this
    // process die between them.
    const QString day = m_store.todayString();
    bool noted = false;
    change.beforeWrite = [&](const QStringList&, const QStringList& after, int) {
        noted = m_store.doneLogWriter().noteReopening(after, task.title, std::nullopt, day) || noted;
    };
    change.afterWrite = [&](const QStringList&, int) { m_store.removeDoneEntry(task.title, std::nullopt, day); };
    change.settled = [&](bool) {
        if (noted)
            CompletionJournal::clear(m_store.schedulerDir());
    };
    m_write.changeTask(task, change);
}

void TaskOperations::acceptProposal(const TodoItem& task)
{
    WritePath::TaskChange change;
    change.kinds = TaskLookup::proposed;
    change.edit = [](QStringList& lines, int at) {
        lines[at].replace(TodoParser::proposedPrefix.toString(), TodoParser::openPrefix.toString());
        return true;
    };
    change.intents = [](const QStringList& before, const QStringList& after, int at) {
        Intents said;
        if (const auto t = WritePath::target(before, at))
            said.push_back(intent::Accept{*t, after[at]});
        return said;
    };
    m_write.changeTask(task, change);
}

void TaskOperations::rejectProposal(const TodoItem& task)
{
    takeOutWithMarker(m_store, m_write, task, removal(TaskLookup::proposed, true),
                      QStringLiteral("rejected: ") + task.title);
}

void TaskOperations::confirmRemoval(const TodoItem& task)
{
    WritePath::TaskChange change = removal(TaskLookup::open | TaskLookup::done, false);
    change.edit = [this](QStringList& lines, int at) {
        if (!RemovalRequest::requester(lines[at])) {
            m_store.setVaultNotice(ScheduleStore::notFoundNotice());
            return false;
        }
        removeWithNotes(lines, at);
        return true;
    };
    const QString marker = QStringLiteral("removed: ") + task.title + QStringLiteral(" (asked by ")
        + task.removalRequestedBy().value_or(QStringLiteral("an agent")) + u')';
    if (!takeOutWithMarker(m_store, m_write, task, change, marker))
        return;
    for (const Attachment& a : task.attachments())
        deleteAttachmentFileIfUnreferenced(a);
}

void TaskOperations::declineRemoval(const TodoItem& task)
{
    WritePath::TaskChange change = lineRewrite(TaskLookup::open | TaskLookup::done, {}, {});
    change.edit = [](QStringList& lines, int at) {
        // The agent may have withdrawn its request meanwhile: nothing to do, nothing to say.
        if (!RemovalRequest::requester(lines[at]))
            return false;
        lines[at] = RemovalRequest::clear(lines[at]);
        return true;
    };
    m_write.changeTask(task, change);
}

bool TaskOperations::setReminder(const TodoItem& task, const std::optional<QDateTime>& at)
{
    const std::optional<QString> stamp = at ? std::optional<QString>(Reminder::stamp(*at)) : std::nullopt;
    return m_write.changeTask(
        task, lineRewrite(TaskLookup::open, [at](const QString& line) { return Reminder::setting(at, line); },
                          FieldMap{{Reminder::key, stamp}}));
}

std::optional<TodoItem> TaskOperations::openTask(const QString& title, const std::optional<QDateTime>& remindAt)
{
    m_write.adoptFreshLines();
    std::optional<TodoItem> first;
    for (const TodoItem& item : TodoParser::parse(m_store.m_rawTodoLines)) {
        if (item.title != title)
            continue;
        if (!first)
            first = item;
        if (!remindAt)
            break;
        if (item.remindAt() == remindAt)
            return item;
    }
    return first;
}

bool TaskOperations::snoozeReminded(const QString& title, const std::optional<QDateTime>& remindAt,
                                    const QDateTime& until)
{
    const auto task = openTask(title, remindAt);
    if (!task)
        return false;
    return setReminder(*task, until);
}

} // namespace corvantis
