#include "store/WritePath.h"

#include "ledger/Blockify.h"
#include "records/CompletionJournal.h"
#include "records/RepeatLine.h"
#include "records/TaskTimer.h"
#include "store/ScheduleStore.h"
#include "store/TodoReading.h"
#include "store/VaultFiles.h"
#include "vault/VaultFolder.h"
#include "util/Beside.h"
#include "util/Text.h"
#include "util/VaultLock.h"
#include "vault/TodoParser.h"

namespace corvantis {
namespace {

const QString todosDocument = QStringLiteral("todos.md");

QString changedNotice()
{
    return QStringLiteral("your files changed while that was saving — nothing was written, retry shortly");
}

} // namespace

WritePath::WritePath(ScheduleStore& store) : m_store(store) {}

WritePath::~WritePath() = default;

WritePath::Hold WritePath::hold()
{
    if (m_holds++ == 0) {
        m_writtenUnderHold.clear();
        m_writtenLinesUnderHold.clear();
        m_lock = std::make_unique<VaultLock>(m_store.m_schedulerDir, m_store.m_options.lockWaitMs);
        // A change noted but not cleared was left by a writer that died holding the lock;
        // it is finished before this hold reads anything it would then write over.
        if (m_lock->held())
            CompletionJournal::settle(m_store.m_schedulerDir);
    }
    return Hold(this);
}

bool WritePath::busy() const
{
    return m_lock && m_lock->busy();
}

bool WritePath::refuseBusy()
{
    if (!busy())
        return false;
    m_store.setVaultNotice(busyNotice());
    return true;
}

QString WritePath::busyNotice()
{
    return QStringLiteral("your files are busy — nothing was written, retry shortly");
}

void WritePath::settleLeftCompletion()
{
    if (CompletionJournal::pending(m_store.m_schedulerDir)) {
        const Hold held = hold();
    }
}

VaultWrite::FolderSyncs* WritePath::folderSyncs()
{
    return m_holds > 0 ? &m_folderSyncs : nullptr;
}

WritePath::Hold::~Hold()
{
    if (m_path && --m_path->m_holds == 0) {
        // The writes of the hold are renamed in place and not yet all durable: the folder is
        // synced once for all of them here, so a change (a completion's tick and its log entry)
        // is durable before the operation that made it returns, as a sync after each rename
        // would have it, for one sync of the vault folder instead of one per document.
        // A power cut before this sync may lose a rename that had not reached the disk, as it
        // may before any sync after a rename: each new text's bytes were synced before its
        // rename, so either document holds its old text or its new one, never a part. The
        // renames reach the disk in the order they were made, for the file systems' journals
        // (ext4's, XFS's, btrfs's transactions) commit metadata in order, and the sync of the
        // second document's new text commits the journal holding the first rename on ext4: a log
        // entry never survives without its tick. A kill of the process loses nothing of a rename
        // (it is in the kernel's hands once made), and the completion note settles a change the
        // kill cut between its writes.
        m_path->commitWaiting(); // a change's index commit never outlives its hold
        m_path->m_folderSyncs.sync();
        m_path->m_lock.reset();
        m_path->m_writtenUnderHold.clear();
        m_path->m_writtenLinesUnderHold.clear();
    }
}

void WritePath::noteWritten(const QString& key, const QString& text, const std::optional<QStringList>& lines)
{
    if (m_holds == 0 || !m_lock || !m_lock->held())
        return;
    m_writtenUnderHold.insert(key, text);
    if (lines)
        m_writtenLinesUnderHold.insert(key, *lines);
    else
        m_writtenLinesUnderHold.remove(key);
}

std::optional<QString> WritePath::writtenUnderHold(const QString& key) const
{
    if (m_holds == 0 || !m_lock || !m_lock->held())
        return std::nullopt;
    const auto written = m_writtenUnderHold.constFind(key);
    if (written == m_writtenUnderHold.cend())
        return std::nullopt;
    return *written;
}

std::optional<QStringList> WritePath::linesWrittenUnderHold(const QString& key, const QString& text) const
{
    const std::optional<QString> written = writtenUnderHold(key);
    if (!written || written->constData() != text.constData() || written->size() != text.size())
        return std::nullopt;
    const auto lines = m_writtenLinesUnderHold.constFind(key);
    if (lines == m_writtenLinesUnderHold.cend())
        return std::nullopt;
    return *lines;
}

VaultFiles::Read WritePath::readKnown(const QString& key, const QString& path) const
{
    const auto last = m_lastKnownBytes.constFind(key);
    return last == m_lastKnownBytes.cend() ? VaultFiles::read(path) : VaultFiles::read(path, *last);
}

void WritePath::markSelfWrite()
{
    if (m_store.m_fileWatcher)
        m_store.m_fileWatcher->markSelfWrite();
}

QString WritePath::sharingKnown(const QString& key, QString text) const
{
    const auto known = m_lastKnownBytes.constFind(key);
    if (known == m_lastKnownBytes.constEnd())
        return text;
    if ((known->constData() == text.constData() && known->size() == text.size()) || *known == text)
        return *known;
    return text;
}

bool WritePath::casPasses(const std::optional<QString>& key, const std::optional<QString>& disk) const
{
    if (disk && m_knownLetGo && key.value_or(QString()).isEmpty())
        return false;
    if (!disk || m_lastKnownBytes.isEmpty())
        return true;
    const auto known = m_lastKnownBytes.constFind(key.value_or(QString()));
    if (known == m_lastKnownBytes.constEnd())
        return true;
    return *known == *disk;
}

QStringList WritePath::todoLinesOf(const QString& text, const QStringList& known)
{
    // A text this store holds is shared, never changed in place: the same data is the same text.
    // The completion's re-read of todos.md finds the text the read pass after the last write cut.
    if (!m_cutLines.isEmpty() && text.constData() == m_cutText.constData() && text.size() == m_cutText.size()
        && known.constData() == m_cutLines.constData() && known.size() == m_cutLines.size())
        return known;
    QStringList lines = splitLinesSharing(text, known);
    m_cutText = text;
    m_cutLines = lines;
    // A text read may break its lines any way; one broken at "\n" alone is as if joined here.
    m_cutBreak = Text::breaksOnlyAtLineFeeds(text) ? QStringLiteral("\n") : QString();
    return lines;
}

QString WritePath::joinTodoLines(const QStringList& lines, QStringView lineBreak)
{
    // The lines still shared with the ones last cut or joined, from either end.
    const QStringList& cut = m_cutLines; // read only: a write through the member would copy it
    const qsizetype n = lines.size();
    const qsizetype k = cut.size();
    const auto same = [&](qsizetype i, qsizetype j) {
        return lines[i].constData() == cut[j].constData() && lines[i].size() == cut[j].size();
    };
    qsizetype head = 0, tail = 0;
    while (head < std::min(n, k) && same(head, head))
        ++head;
    while (tail < std::min(n, k) - head && same(n - 1 - tail, k - 1 - tail))
        ++tail;
    QString joined;
    if (n > 0 && (head > 0 || tail > 0) && !m_cutBreak.isEmpty() && m_cutBreak == lineBreak) {
        // The text last joined holds the shared lines as they are, with the same break between
        // them: those stretches are copied from it whole, and only the lines between are joined.
        // Joining ten thousand lines one by one was a good part of a one-line write.
        const qsizetype lb = lineBreak.size();
        qsizetype headEnd = -lb; // the end of line head - 1 in the text last joined
        for (qsizetype i = 0; i < head; ++i)
            headEnd += cut[i].size() + lb;
        qsizetype tailStart = m_cutText.size() + lb; // the start of line k - tail there
        for (qsizetype j = 0; j < tail; ++j)
            tailStart -= cut[k - 1 - j].size() + lb;
        if (m_cutText.isDetached()) {
            // Held here alone (letGoOfKnown): nothing can see it change, so the new text is made
            // in its place, the lines between the shared stretches put in for the ones there.
            // Two whole texts of the document side by side were the peak of a write.
            const qsizetype from = head > 0 ? headEnd : 0;
            const qsizetype to = tail > 0 ? tailStart : m_cutText.size();
            QString middle;
            for (qsizetype i = head; i < n - tail; ++i) {
                if (i > 0)
                    middle.append(lineBreak);
                middle.append(lines[i]);
            }
            if (tail > 0 && n - tail > 0)
                middle.append(lineBreak);
            joined = std::move(m_cutText);
            m_cutText = QString();
            const qsizetype size = joined.size() - (to - from) + middle.size();
            if (size > joined.capacity())
                joined.reserve(size + VaultFiles::roomToGrow(size)); // not Qt's doubling of a whole document
            joined.replace(from, to - from, middle);
        } else {
            qsizetype size = (head > 0 ? headEnd : 0) + (tail > 0 ? m_cutText.size() - tailStart : 0);
            qsizetype units = (head > 0 ? 1 : 0) + (tail > 0 ? 1 : 0) + (n - head - tail);
            for (qsizetype i = head; i < n - tail; ++i)
                size += lines[i].size();
            joined.reserve(size + (units - 1) * lb);
            if (head > 0)
                joined.append(QStringView(m_cutText).first(headEnd));
            for (qsizetype i = head; i < n - tail; ++i) {
                if (i > 0)
                    joined.append(lineBreak);
                joined.append(lines[i]);
            }
            if (tail > 0) {
                if (n - tail > 0)
                    joined.append(lineBreak);
                joined.append(QStringView(m_cutText).sliced(tailStart));
            }
        }
    } else {
        qsizetype size = n > 0 ? (n - 1) * lineBreak.size() : 0;
        for (const QString& line : lines)
            size += line.size();
        if (m_cutText.isDetached() && m_cutText.capacity() >= size) {
            // The text last cut, held here alone, has room for this one: it is made in its place.
            joined = std::move(m_cutText);
            joined.resize(0);
        } else {
            // Not needed for this join; held here alone, it goes first.
            m_cutText = QString();
            // With room for the next writes' few more characters, made then in this text's place.
            joined.reserve(size + VaultFiles::roomToGrow(size));
        }
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0)
                joined.append(lineBreak);
            joined.append(lines[i]);
        }
    }
    // Cutting the text gives these lines back unless one of them holds a line break; those
    // still shared with the lines last cut hold none.
    for (qsizetype i = head; i < n - tail; ++i)
        for (QChar c : lines[i])
            if (Text::isLineBreak(c)) {
                m_cutText = QString();
                m_cutLines = QStringList();
                return joined;
            }
    if (n > 0 && !joined.isEmpty()) {
        m_cutText = joined;
        m_cutLines = lines;
        m_cutBreak = lineBreak.toString();
    }
    return joined;
}

void WritePath::foldImport(FileKey file, const QString& text)
{
    Ledger* ledger = m_store.m_ledger.get();
    if (!ledger)
        return;
    // A fold that changes the index goes after the write already made: its operations follow
    // that write's in the index, as their clocks do.
    if (m_waiting && !ledger->holds(file, text))
        commitWaiting();
    if (ledger->fold(file, text, ledger->tick(), Op::Origin::import, false, nullptr, false).drift)
        m_store.noteDrift(file);
}

bool WritePath::adoptFreshLines(const std::optional<QString>& name)
{
    // Only todos.md is ever adopted into the task lines; another document's lines in
    // rawTodoLines would be written back as todos.md.
    if (name && *name != todosDocument)
        return false;
    const QString path = m_store.documentPath(todosDocument);
    auto text = readKnown(QString(), path).text;
    if (!text || VaultFolder::hasPlaceholder(path))
        return false;
    *text = sharingKnown(QString(), std::move(*text));
    remember(QString(), *text);
    // The file as the store last wrote or read it gives back the store's own lines: no copy,
    // and the comparison below is one of two pointers.
    const QStringList lines = todoLinesOf(*text, m_store.m_rawTodoLines);
    if (lines == m_store.m_rawTodoLines)
        return false;
    foldImport(FileKey::todos, *text);
    m_store.setRawTodoLines(lines);
    return true;
}

bool WritePath::writeBack(const std::vector<Intent>& intents, const Reapply& reapply,
                          const std::optional<QString>& batch)
{
    Change again;
    if (reapply) {
        again = [reapply, intents](QStringList& lines) -> std::optional<std::vector<Intent>> {
            if (!reapply(lines))
                return std::nullopt;
            return intents;
        };
    }
    return write(intents, again, batch);
}

bool WritePath::write(const std::vector<Intent>& intents, const Change& reapply, const std::optional<QString>& batch)
{
    // The compare and the replace are two steps; holding the vault lock across both keeps an
    // agent's write (the MCP server takes the same lock) from landing between them and being
    // replaced unseen.
    const Hold held = hold();
    return writeLocked(intents, reapply, batch);
}

bool WritePath::writeLocked(const std::vector<Intent>& intents, const Change& reapply,
                            const std::optional<QString>& batch)
{
    if (refuseBusy()) {
        forgetUnwritten();
        return false;
    }
    const QString path = m_store.documentPath(todosDocument);
    VaultFiles::Read disk = readKnown(QString(), path);
    if (!disk.text) {
        if (VaultFolder::status(path) != VaultFolder::FileStatus::missing) {
            m_store.setVaultNotice(
                QStringLiteral("todos.md isn't readable right now — nothing was written, retry shortly"));
            forgetUnwritten();
            return false;
        }
    } else if (!casPasses(std::nullopt, disk.text)) {
        remember(QString(), *disk.text);
        foldImport(FileKey::todos, *disk.text);
        const QStringList fresh = Text::splitLines(*disk.text);
        m_store.setRawTodoLines(fresh);
        m_store.setVaultNotice(changedNotice());
        if (!reapply)
            return false;
        QStringList copy = fresh;
        const std::optional<std::vector<Intent>> again = reapply(copy);
        if (!again)
            return false;
        m_store.setVaultNotice(std::nullopt);
        m_store.setRawTodoLines(copy);
        return writeLocked(*again, {}, batch);
    }

    // The lines go back with the file's own line break: a CR LF file stays CR LF. The text read
    // has been compared and is let go before the new one is made: only one whole text of the
    // file is held beside the one last known.
    const bool crlf = Text::lineBreakOf(disk.text.value_or(QString())) == u"\r\n";
    disk = {};
    letGoOfKnown();
    // The read pass after the write finds this very text, cut into these very lines.
    const QString joined = joinTodoLines(m_store.m_rawTodoLines, crlf ? QStringView(u"\r\n") : QStringView(u"\n"));
    // A write of todos.md is staged on the index as it holds the file: one still waiting for
    // its commit goes in first.
    commitWaiting();
    Ledger* ledger = m_store.m_ledger.get();
    std::optional<StagedWrite> staged;
    if (ledger)
        staged = ledger->stage(intents, FileKey::todos, joined, batch, crlf ? nullptr : &m_store.m_rawTodoLines);
    markSelfWrite();
    if (!VaultFiles::write(path, joined, nullptr, folderSyncs())) {
        m_store.setVaultNotice(QStringLiteral("couldn't write todos.md — the change wasn't saved, retry shortly"));
        forgetUnwritten();
        return false;
    }
    remember(QString(), joined);
    noteWritten(QString(), joined);
    m_lastWrittenIntents = intents;
    if (staged && m_pairing) {
        m_waiting = std::move(*staged);
    } else {
        ledger = m_store.m_ledger.get();
        if (staged && ledger && ledger->commit(std::move(*staged)) == CommitOutcome::drifted)
            m_store.noteDrift(FileKey::todos);
    }
    m_store.git().commitSoon(QStringLiteral("app: update todos"));
    return true;
}

void WritePath::commitWaiting()
{
    if (!m_waiting)
        return;
    StagedWrite waiting = std::move(*m_waiting);
    m_waiting.reset();
    Ledger* ledger = m_store.m_ledger.get();
    if (ledger && ledger->commit(std::move(waiting)) == CommitOutcome::drifted)
        m_store.noteDrift(FileKey::todos);
}

void WritePath::commitStaged(FileKey file, StagedWrite staged)
{
    Ledger* ledger = m_store.m_ledger.get();
    if (!ledger) {
        m_waiting.reset();
        return;
    }
    if (!m_waiting || file == FileKey::todos) {
        // A write of todos.md itself never pairs with the one waiting: that one goes first.
        commitWaiting();
        if (ledger->commit(std::move(staged)) == CommitOutcome::drifted)
            m_store.noteDrift(file);
        return;
    }
    StagedWrite waiting = std::move(*m_waiting);
    m_waiting.reset();
    const auto [todos, other] = ledger->commitPair(std::move(waiting), std::move(staged));
    if (todos == CommitOutcome::drifted)
        m_store.noteDrift(FileKey::todos);
    if (other == CommitOutcome::drifted)
        m_store.noteDrift(file);
}

void WritePath::letGoOfKnown()
{
    // Only a text whose lines are held goes: the ones it was last cut into or joined from.
    const auto known = m_lastKnownBytes.constFind(QString());
    if (known == m_lastKnownBytes.cend() || m_cutLines.isEmpty() || known->constData() != m_cutText.constData()
        || known->size() != m_cutText.size())
        return;
    m_letGoLines = m_cutLines;
    m_knownLetGo = true;
    // Lines joined with "\n" alone are the very lines the index cuts the text into: it can stage
    // the write on them, and hold no copy of the text either.
    const QString text = *known;
    m_lastKnownBytes.remove(QString());
    if (Ledger* ledger = m_store.m_ledger.get()) {
        if (m_cutBreak == u"\n")
            ledger->replacing(FileKey::todos, text, m_cutLines);
        else
            ledger->replacing(FileKey::todos);
    }
}

void WritePath::forgetUnwritten()
{
    // The store's lines held an edit that never reached the file; they go back to the text last
    // read or written, so nothing shows or is written later that the file never had.
    if (m_knownLetGo) {
        m_store.setRawTodoLines(m_letGoLines);
        return;
    }
    const auto known = m_lastKnownBytes.constFind(QString());
    if (known != m_lastKnownBytes.constEnd())
        m_store.setRawTodoLines(Text::splitLines(*known));
}

bool WritePath::changeTask(const TodoItem& task, const TaskChange& change)
{
    const bool adopted = adoptFreshLines(task.file());
    const int index = locate(m_store.m_rawTodoLines, task, change.kinds);
    if (index < 0) {
        m_store.recompute();
        return false;
    }
    if (change.ready && !change.ready()) {
        if (adopted)
            m_store.recompute();
        return false;
    }
    QStringList before = m_store.m_rawTodoLines;
    QStringList copy = before;
    if (!change.edit(copy, index)) {
        m_store.recompute();
        return false;
    }
    const std::vector<Intent> said = change.intents(before, copy, index);
    // What runs before and after the write belongs to it (a second document's half of the
    // change), so one hold covers all three and no other writer comes between them; the read
    // pass comes after the hold is let go.
    std::optional<Hold> held(hold());
    if (refuseBusy()) {
        held.reset();
        m_store.recompute();
        return false;
    }
    if (change.beforeWrite)
        change.beforeWrite(before, copy, index);
    m_store.setRawTodoLines(copy);
    markSelfWrite();
    // On a file changed underneath, the task is looked for again in the fresh lines.
    int at = index;
    const Change again = [this, &task, &change, &at](QStringList& fresh) -> std::optional<std::vector<Intent>> {
        const int found = locate(fresh, task, change.kinds);
        if (found < 0)
            return std::nullopt;
        const QStringList previous = fresh;
        if (!change.edit(fresh, found))
            return std::nullopt;
        at = found;
        if (change.beforeWrite)
            change.beforeWrite(previous, fresh, found);
        return change.intents(previous, fresh, found);
    };
    // The second document's write (afterWrite) commits the index with the first's.
    m_pairing = bool(change.afterWrite);
    const bool wrote = write(said, again, std::nullopt);
    m_pairing = false;
    if (wrote && change.afterWrite)
        change.afterWrite(m_store.m_rawTodoLines, at);
    // The first write's rows go in alone when the second wrote nothing (or failed).
    commitWaiting();
    // Both documents are in place: the folder's sync waits on the disk beside the read pass
    // that follows under a caller's hold (a completion's), and the hold's end waits for it.
    m_folderSyncs.syncAhead();
    if (change.settled)
        change.settled(wrote);
    held.reset();
    m_store.recompute();
    // The lines as they were are most often held by nothing else now.
    Beside::letGo(std::move(before));
    return wrote;
}

int WritePath::resolveLineIndex(const QStringList& lines, const TodoItem& task, bool openOnly) const
{
    const TaskLookup::Result found = TaskLookup::find(lines, task, openOnly ? TaskLookup::open : TaskLookup::anyKind);
    return found.found() ? found.index : -1;
}

int WritePath::locate(const QStringList& lines, const TodoItem& task, unsigned kinds, bool placeOnly)
{
    const TaskLookup::Result found = TaskLookup::find(lines, task, kinds, placeOnly);
    switch (found.outcome) {
    case TaskLookup::Result::Outcome::found:
        return found.index;
    case TaskLookup::Result::Outcome::ambiguous:
        m_store.setVaultNotice(ScheduleStore::ambiguousNotice());
        return -1;
    case TaskLookup::Result::Outcome::missing:
        break;
    }
    m_store.setVaultNotice(ScheduleStore::notFoundNotice());
    return -1;
}

std::optional<int> WritePath::blockOrdinal(int line, const QStringList& lines, FileKind kind)
{
    const std::optional<Blockify::Place> place = Blockify::blockAt(lines, kind, line);
    return place ? std::optional<int>(place->ordinal) : std::nullopt;
}

std::optional<Target> WritePath::target(const QStringList& lines, int line, const std::optional<QString>& name)
{
    const QString doc = name.value_or(todosDocument);
    FileKey key;
    FileKind kind;
    if (doc == todosDocument) {
        key = FileKey::todos;
        kind = FileKind::todos;
    } else if (doc == QStringLiteral("done.md")) {
        key = FileKey::done;
        kind = FileKind::done;
    } else {
        return std::nullopt;
    }
    const std::optional<Blockify::Place> place = Blockify::blockAt(lines, kind, line);
    if (!place)
        return std::nullopt;
    return Target{key, place->ordinal, lines[place->headLineIndex]};
}

bool WritePath::spliceBlock(QStringList& lines, int from, int to, bool downward)
{
    const int count = int(lines.size());
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return false;
    const int length = 1 + int(TodoParser::noteLineCount(lines, from));
    if (from + length > count)
        return false;
    const QStringList block = lines.mid(from, length);
    lines.remove(from, length);
    if (from < to) {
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

FieldMap WritePath::timerFields(const QString& line)
{
    FieldMap fields;
    fields.insert(TaskTimer::timerKey, RepeatLine::value(TaskTimer::timerKey, line));
    fields.insert(TaskTimer::spentKey, RepeatLine::value(TaskTimer::spentKey, line));
    return fields;
}

std::vector<Intent> WritePath::editsOfChangedLines(const QStringList& before, const QStringList& after,
                                                   const std::function<FieldMap(const QString&)>& fields)
{
    std::vector<Intent> said;
    if (before.size() != after.size())
        return said;
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (before[i] == after[i])
            continue;
        if (const auto t = target(before, int(i)))
            said.push_back(intent::Edit{*t, after[i], fields(after[i])});
    }
    return said;
}

} // namespace corvantis
