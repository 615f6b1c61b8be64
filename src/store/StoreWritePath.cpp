#include "store/ScheduleStore.h"

#include "ledger/Blockify.h"
#include "store/VaultFiles.h"
#include "vault/TodoParser.h"
#include "util/Clock.h"
#include "records/RepeatLine.h"
#include "records/TaskTimer.h"
#include "util/Text.h"
#include "util/VaultLock.h"

namespace corvantis {
namespace {

const QString todosName = QStringLiteral("todos.md");

QString changedNotice()
{
    return QStringLiteral("your files changed while that was saving — nothing was written, retry shortly");
}

// The title part of a task line after its six-character prefix: up to the first "|", with
// empty pieces skipped.
QString titlePart(QStringView rest)
{
    const auto pieces = rest.split(u'|', Qt::SkipEmptyParts);
    // When the rest is empty or holds nothing but bars, no piece is left and the rest itself
    // serves as the title. "Buy milk | x" gives "Buy milk", and "|Buy milk" gives the same.
    return Text::trimmed(pieces.isEmpty() ? rest : pieces.first());
}

} // namespace

void ScheduleStore::markSelfWrite()
{
    if (m_fileWatcher)
        m_fileWatcher->markSelfWrite();
}

bool ScheduleStore::casPasses(const std::optional<QString>& key, const std::optional<QString>& disk) const
{
    if (!disk || m_lastKnownBytes.isEmpty())
        return true;
    const auto known = m_lastKnownBytes.constFind(key.value_or(QString()));
    if (known == m_lastKnownBytes.constEnd())
        return true;
    return *known == *disk;
}

// Enters text that came from outside into the ledger under import origin, so it is kept apart from
// the intents the app states for its own edits. Without a ledger this does nothing.
void ScheduleStore::foldImport(FileKey file, const QString& text)
{
    if (!m_ledger)
        return;
    if (m_ledger->fold(file, text, m_ledger->tick(), Op::Origin::import, false).drift)
        noteDrift(file);
}

// Returns true when the lines in memory were replaced, not merely when the file was read. An
// unusable or missing file leaves the current lines as they are.
bool ScheduleStore::adoptFreshLines(const std::optional<QString>& name)
{
    // Only todos.md is ever adopted into the task lines; another document's lines in
    // rawTodoLines would be written back as todos.md.
    if (name && *name != todosName)
        return false;
    const QString path = documentPath(todosName);
    if (VaultFiles::status(path) == VaultFiles::Status::unusable)
        return false;
    const auto text = VaultFiles::text(path);
    if (!text)
        return false;
    // Recorded before the lines are compared, so the next write is checked against this read even
    // when the lines turn out equal and the method returns false.
    m_lastKnownBytes.insert(QString(), *text);
    const QStringList lines = Text::splitLines(*text);
    if (lines == m_rawTodoLines)
        return false;
    foldImport(FileKey::todos, *text);
    assign(m_rawTodoLines, lines, &ScheduleStore::rawTodoLinesChanged);
    return true;
}

bool ScheduleStore::writeBack(const std::vector<Intent>& intents, const Reapply& reapply,
                              const std::optional<QString>& batch)
{
    // A depth above zero means a caller further up already holds the vault lock, so a nested write
    // goes straight to the work.
    if (m_writeDepth > 0)
        return writeBackLocked(intents, reapply, batch);
    // The compare and the replace are two steps; holding the vault lock across both keeps an
    // agent's write (the MCP server takes the same lock) from landing between them and being
    // replaced unseen.
    ++m_writeDepth;
    const VaultLock lock(m_schedulerDir);
    const bool wrote = writeBackLocked(intents, reapply, batch);
    --m_writeDepth;
    return wrote;
}

// Expects the vault lock to be held. False means this change did not reach the file, and each such
// path leaves a notice set for the person.
bool ScheduleStore::writeBackLocked(const std::vector<Intent>& intents, const Reapply& reapply,
                                    const std::optional<QString>& batch)
{
    const QString path = documentPath(todosName);
    const VaultFiles::Read disk = VaultFiles::read(path);
    if (!disk.text) {
        // A missing file falls through and is written from the lines in memory. If a file is there
        // but gives no text, the write stops, because its content could not be compared.
        if (VaultFiles::status(path) != VaultFiles::Status::missing) {
            setVaultNotice(QStringLiteral("todos.md isn't readable right now — nothing was written, retry shortly"));
            return false;
        }
    } else if (!casPasses(std::nullopt, disk.text)) {
        // The bytes just read become the known ones first; otherwise the retry below would fail
        // the same comparison again.
        m_lastKnownBytes.insert(QString(), *disk.text);
        foldImport(FileKey::todos, *disk.text);
        const QStringList fresh = Text::splitLines(*disk.text);
        assign(m_rawTodoLines, fresh, &ScheduleStore::rawTodoLinesChanged);
        setVaultNotice(changedNotice());
        // The change is applied to a copy, so a reapply that gives up halfway leaves
        // m_rawTodoLines equal to the file. It may also put its own notice in place of the general
        // one.
        QStringList copy = fresh;
        if (!reapply || !reapply(copy))
            return false;
        setVaultNotice(std::nullopt);
        assign(m_rawTodoLines, copy, &ScheduleStore::rawTodoLinesChanged);
        // The empty reapply limits this to one retry: if the file has changed yet again, the
        // nested call adopts it and returns false.
        return writeBackLocked(intents, {}, batch);
    }

    const QString joined = Text::joinLines(m_rawTodoLines);
    std::optional<StagedWrite> staged;
    // Staged before the write and committed after it, so a failed write returns with the intents
    // uncommitted.
    if (m_ledger)
        staged = m_ledger->stage(intents, FileKey::todos, joined, batch);
    markSelfWrite();
    if (!VaultFiles::write(path, joined)) {
        setVaultNotice(QStringLiteral("couldn't write todos.md — the change wasn't saved, retry shortly"));
        return false;
    }
    // From now on the app's own text is the known one, so the next comparison does not take this
    // write for a foreign change.
    m_lastKnownBytes.insert(QString(), joined);
    if (staged && m_ledger && m_ledger->commit(*staged) == CommitOutcome::drifted)
        noteDrift(FileKey::todos);
    m_git->commitSoon(QStringLiteral("app: update todos"));
    return true;
}

// Finds the task's line in m_rawTodoLines, or returns -1. With openOnly, ticked-off and proposed
// lines of the same title do not match.
int ScheduleStore::resolveLineIndex(const TodoItem& task, bool openOnly) const
{
    const auto matches = [&](const QString& line) {
        const QStringView trimmed = Text::trimmedView(line);
        const bool prefixed = openOnly ? trimmed.startsWith(TodoParser::openPrefix)
                                       : (trimmed.startsWith(TodoParser::openPrefix)
                                          || trimmed.startsWith(TodoParser::donePrefix)
                                          || trimmed.startsWith(TodoParser::proposedPrefix));
        return prefixed && titlePart(trimmed.mid(6)) == task.title;
    };
    // The remembered place is tried before the scan, so among lines sharing a title the one the
    // task points to wins while it still matches.
    if (task.lineIndex >= 0 && task.lineIndex < m_rawTodoLines.size() && matches(m_rawTodoLines[task.lineIndex]))
        return int(task.lineIndex);
    for (qsizetype i = 0; i < m_rawTodoLines.size(); ++i) {
        if (matches(m_rawTodoLines[i]))
            return int(i);
    }
    return -1;
}

std::optional<int> ScheduleStore::blockOrdinal(int line, const QStringList& lines, FileKind kind)
{
    if (line < 0)
        return std::nullopt;
    const std::vector<RawBlock> blocks = Blockify::blocks(lines, kind);
    std::optional<int> found;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].headLineIndex <= line)
            found = int(i);
        else
            break;
    }
    return found;
}

std::optional<Target> ScheduleStore::target(int line, const std::optional<QString>& name) const
{
    const QString doc = name.value_or(todosName);
    FileKey key;
    FileKind kind;
    if (doc == todosName) {
        key = FileKey::todos;
        kind = FileKind::todos;
    } else if (doc == QStringLiteral("done.md")) {
        key = FileKey::done;
        kind = FileKind::done;
    } else {
        return std::nullopt;
    }
    if (line < 0)
        return std::nullopt;
    const std::vector<RawBlock> blocks = Blockify::blocks(m_rawTodoLines, kind);
    std::optional<size_t> found;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].headLineIndex <= line)
            found = i;
        else
            break;
    }
    if (!found)
        return std::nullopt;
    const RawBlock& block = blocks[*found];
    // The target names the block by ordinal and also carries its first line as text.
    return Target{key, int(*found), block.lines.isEmpty() ? QString() : block.lines.first()};
}

// Moves the line at `from` together with its notes, to before the line at `to`, or with `downward`
// to behind that line and its notes. Both indexes refer to the list before the move.
bool ScheduleStore::spliceBlock(QStringList& lines, int from, int to, bool downward)
{
    const int count = int(lines.size());
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return false;
    const int length = 1 + int(TodoParser::noteLineCount(lines, from));
    if (from + length > count)
        return false;
    const QStringList block = lines.mid(from, length);
    // From here on a false return leaves the list without the block, so the caller has to discard
    // it.
    lines.remove(from, length);
    if (from < to) {
        // Removing the block shifted later lines up. Take A, its note, B, C with from 0, to 2 and
        // downward: the length is 2, `to` becomes 0, and inserting at 1 gives B, A, note, C.
        to -= length;
        if (to < 0)
            return false;
    }
    int insertAt = to;
    if (downward) {
        if (to >= lines.size())
            return false;
        insertAt = to + int(TodoParser::noteLineCount(lines, to)) + 1;
    }
    if (insertAt > lines.size())
        return false;
    for (int i = 0; i < block.size(); ++i)
        lines.insert(insertAt + i, block[i]);
    return true;
}

FieldMap ScheduleStore::timerFields(const QString& line)
{
    FieldMap fields;
    fields.insert(TaskTimer::timerKey, RepeatLine::value(TaskTimer::timerKey, line));
    fields.insert(TaskTimer::spentKey, RepeatLine::value(TaskTimer::spentKey, line));
    return fields;
}

// Shared course of an edit to one existing task. `edit` can run twice, first on the lines in
// memory and again on fresh ones, so it must depend only on the lines and index it is given.
bool ScheduleStore::editTask(const TodoItem& task, bool openOnly,
                             const std::function<std::vector<Intent>(const QStringList&, int)>& intents,
                             const std::function<bool(QStringList&, int)>& edit)
{
    adoptFreshLines(task.file);
    const int index = resolveLineIndex(task, openOnly);
    if (index < 0) {
        setVaultNotice(notFoundNotice());
        recompute();
        return false;
    }
    // Built before the edit, because the intents have to name the block as it stood.
    const std::vector<Intent> said = intents(m_rawTodoLines, index);
    QStringList copy = m_rawTodoLines;
    if (!edit(copy, index)) {
        recompute();
        return false;
    }
    assign(m_rawTodoLines, copy, &ScheduleStore::rawTodoLinesChanged);
    markSelfWrite();
    // On a file changed underneath, the task is looked for again in the fresh lines.
    const Reapply again = [this, task, openOnly, edit](QStringList& fresh) {
        const QStringList saved = m_rawTodoLines;
        // resolveLineIndex reads the member, so the fresh lines are swapped in for the lookup and
        // the old ones put back, without a change signal.
        m_rawTodoLines = fresh;
        const int at = resolveLineIndex(task, openOnly);
        m_rawTodoLines = saved;
        if (at < 0) {
            setVaultNotice(notFoundNotice());
            return false;
        }
        return edit(fresh, at);
    };
    const bool wrote = writeBack(said, again);
    recompute();
    return wrote;
}

bool ScheduleStore::addTaskLine(const QString& raw, const QStringList& notes)
{
    adoptFreshLines();
    const QString line = Text::singleLine(raw);
    // Appending needs no line index, so the same function serves for the retry on fresh lines
    // without a new lookup.
    const auto edit = [line, notes](QStringList& lines) {
        TodoParser::append(lines, line, notes);
        return true;
    };
    QStringList copy = m_rawTodoLines;
    edit(copy);
    // Counted before the new lines are assigned: with three blocks present, numbered 0 to 2, the
    // new one gets 3.
    const int ordinal = int(Blockify::blocks(m_rawTodoLines, FileKind::todos).size());
    assign(m_rawTodoLines, copy, &ScheduleStore::rawTodoLinesChanged);
    markSelfWrite();
    const bool wrote = writeBack({intent::Append{QStringLiteral("- [ ] ") + line, notes, ordinal}}, edit);
    recompute();
    return wrote;
}

bool ScheduleStore::completeTask(const TodoItem& task)
{
    // Read once, so the paused timer, the armed repeat and the recorded time agree, even if the
    // edit runs a second time.
    const QDateTime now = Clock::current().now();
    QString written;
    const auto edit = [&written, now](QStringList& lines, int at) {
        QString line = lines[at];
        const qsizetype prefix = line.indexOf(TodoParser::openPrefix);
        if (prefix < 0)
            return false;
        line.replace(prefix, TodoParser::openPrefix.size(), TodoParser::donePrefix.toString());
        line = TaskTimer::pause(line, now);
        if (RepeatLine::rule(line))
            line = RepeatLine::arm(line, now);
        lines[at] = line;
        // A retry overwrites this, so the minutes logged below come from the line that was
        // actually saved.
        written = line;
        return true;
    };
    const auto intents = [this, now](const QStringList& lines, int at) {
        std::vector<Intent> said;
        QString line = lines[at];
        line.replace(line.indexOf(TodoParser::openPrefix), TodoParser::openPrefix.size(),
                     TodoParser::donePrefix.toString());
        if (const auto t = target(at))
            said.push_back(intent::Complete{*t, line, now.toLocalTime().toString(QStringLiteral("HH:mm"))});
        return said;
    };
    // The same protocol as editTask, with the one read pass after both documents are written.
    const bool adopted = adoptFreshLines(task.file);
    const int index = resolveLineIndex(task, true);
    if (index < 0) {
        setVaultNotice(notFoundNotice());
        recompute();
        return false;
    }
    // A done.md that cannot be read now (a cloud placeholder, damaged text) could not take the
    // entry: ticking the task off anyway would lose it from the log.
    if (VaultFiles::status(documentPath(QStringLiteral("done.md"))) == VaultFiles::Status::unusable) {
        setVaultNotice(QStringLiteral("done.md isn't readable right now — the task stays open, retry shortly"));
        // Up to here only adopted lines can have changed anything, so without them there is
        // nothing to recompute.
        if (adopted)
            recompute();
        return false;
    }
    const std::vector<Intent> said = intents(m_rawTodoLines, index);
    QStringList copy = m_rawTodoLines;
    if (!edit(copy, index)) {
        recompute();
        return false;
    }
    assign(m_rawTodoLines, copy, &ScheduleStore::rawTodoLinesChanged);
    markSelfWrite();
    const Reapply again = [this, task, edit](QStringList& fresh) {
        const QStringList saved = m_rawTodoLines;
        m_rawTodoLines = fresh;
        const int at = resolveLineIndex(task, true);
        m_rawTodoLines = saved;
        if (at < 0) {
            setVaultNotice(notFoundNotice());
            return false;
        }
        return edit(fresh, at);
    };
    if (!writeBack(said, again)) {
        recompute();
        return false;
    }
    TodoItem logged = task;
    // The minutes come from the written line, whose timer was paused, rather than from the task as
    // the caller last saw it. For the same reason the logged copy carries no timer start.
    logged.spentMinutes = TaskTimer::spentMinutes(written);
    logged.ranMinutes = TaskTimer::ranMinutes(written);
    logged.timerStartedAt.reset();
    logCompletion(logged);
    recompute();
    return true;
}

} // namespace corvantis
