#pragma once

#include "ledger/Ledger.h"
#include "store/TaskLookup.h"
#include "store/VaultFiles.h"
#include "util/VaultWrite.h"
#include "vault/TodoItem.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

class ScheduleStore;
class VaultLock;

// The one guarded way the store changes todos.md, and what every other writer of the vault
// shares with it: the vault lock (taken once per store, however deeply its writes nest), the
// texts last read or written that a compare-and-swap holds the disk against, the self-write
// mark, and the import of an outside change into the index.
class WritePath {
public:
    explicit WritePath(ScheduleStore& store);
    ~WritePath();
    WritePath(const WritePath&) = delete;
    WritePath& operator=(const WritePath&) = delete;

    // A todos.md edit, run once on the lines the operation saw and once more, at most, on the
    // fresh lines of a file that changed underneath; false declines.
    using Reapply = std::function<bool(QStringList&)>;
    // A change of todos.md applied to the lines it is given; the intents that describe it, or
    // nothing to decline (the change sets its own notice when it has one).
    using Change = std::function<std::optional<std::vector<Intent>>(QStringList&)>;

    // The vault lock for as long as the hold lives. The app and every agent server take the same
    // lock around a read-compare-replace; holds of one store nest without waiting on themselves.
    class Hold {
    public:
        Hold(Hold&& other) noexcept : m_path(other.m_path) { other.m_path = nullptr; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;
        ~Hold();

    private:
        friend class WritePath;
        explicit Hold(WritePath* path) : m_path(path) {}
        WritePath* m_path;
    };
    // A hold that came to a vault another writer kept locked through the whole wait; nothing
    // may be written under it. The first hold of a store decides for every nested one.
    Hold hold();
    bool busy() const;
    // Sets the busy notice when busy(); true then, so a writer can stop with `if (refuseBusy())`.
    bool refuseBusy();
    static QString busyNotice();
    // The batch that writes under the hold this store has now hand their folder syncs to, so
    // the documents a change replaces together are made durable by one sync of the vault folder
    // when the hold ends (the outermost one, before the lock goes); nothing without a hold, and
    // such a write syncs at once.
    VaultWrite::FolderSyncs* folderSyncs();
    // Takes the vault lock when a change (a completion, a reopening, a close) left half-done
    // by a killed writer of either program waits, so it is finished before the vault is read.
    void settleLeftCompletion();

    void markSelfWrite();
    // The text last read or written under `key` ("" for todos.md, "done.md", ...).
    void remember(const QString& key, const QString& text)
    {
        m_lastKnownBytes.insert(key, text);
        if (key.isEmpty()) {
            m_knownLetGo = false;
            m_letGoLines = QStringList();
        }
    }
    // `text`, just read from the document under `key`, or the text last read or written when
    // the two are the same: the one copy already held (and shared with the index) is kept, and
    // the copy just read goes at once.
    QString sharingKnown(const QString& key, QString text) const;
    bool casPasses(const std::optional<QString>& key, const std::optional<QString>& disk) const;
    // The lines of todos.md's `text`, sharing the strings of `known` (splitLinesSharing): when
    // `text` is the very text last cut (the one string, shared) and `known` the very lines it
    // was cut into, those lines, without a pass over the text.
    QStringList todoLinesOf(const QString& text, const QStringList& known);
    // `lines` joined with `lineBreak` (Text::joinLines), noted for todoLinesOf when cutting
    // the text gives those lines back: when no line holds a line break. Only lines other than
    // the ones last cut or joined are looked at, and only those are joined one by one.
    QString joinTodoLines(const QStringList& lines, QStringView lineBreak);
    // Notes `text` as just written under `key` by this store, under the hold it still has; with
    // `lines` when cutting `text` into lines gives those back.
    void noteWritten(const QString& key, const QString& text, const std::optional<QStringList>& lines = std::nullopt);
    // The text this store wrote under `key` while it has held the vault lock without a break
    // since: what the disk holds, since every writer takes the lock. Nothing once the lock was
    // let go (or never taken), or when the document was not written under this hold.
    std::optional<QString> writtenUnderHold(const QString& key) const;
    // The lines noted with `text` when it is the text this store wrote under `key` under the
    // hold it still has: the read pass then cuts no document it has just joined.
    std::optional<QStringList> linesWrittenUnderHold(const QString& key, const QString& text) const;
    // The document at `path` as on disk, given as the text last read or written under `key`
    // (shared) when the file still holds exactly that: compared as it is read, not decoded, so
    // the check against the disk makes no second copy of a document of ten thousand lines.
    VaultFiles::Read readKnown(const QString& key, const QString& path) const;
    // Imports text that changed outside the app into the index.
    void foldImport(FileKey file, const QString& text);
    // Commits a write of another document staged by a writer under the same hold: in one index
    // transaction with the todos.md write of the same change when that one waits (changeTask).
    void commitStaged(FileKey file, StagedWrite staged);

    // Takes todos.md as it is on disk into the store's lines (importing an outside change);
    // true when the lines changed.
    bool adoptFreshLines(const std::optional<QString>& name = std::nullopt);
    // Writes the store's lines as todos.md through the compare-and-swap.
    bool writeBack(const std::vector<Intent>& intents, const Reapply& reapply = {},
                   const std::optional<QString>& batch = std::nullopt);
    // The same, with a re-apply that describes itself again on the fresh lines.
    bool write(const std::vector<Intent>& intents, const Change& reapply, const std::optional<QString>& batch);

    // One task's change, the shape every single-task operation shares: adopt the file, find the
    // task, check it is ready, edit a copy, write it (finding and editing once more on the fresh
    // lines of a file changed underneath), then run `afterWrite` and the read pass.
    struct TaskChange {
        // The kinds of line that can hold the task (TaskLookup).
        unsigned kinds = TaskLookup::anyKind;
        // Edits the task at `at`; false declines (setting its own notice when it has one).
        std::function<bool(QStringList& lines, int at)> edit;
        // The intents of the edit, from the lines before and after it.
        std::function<std::vector<Intent>(const QStringList& before, const QStringList& after, int at)> intents;
        // Checked once the task is found, before anything is written; false stops there.
        std::function<bool()> ready;
        // Runs under the vault lock just before each attempt to write, with the lines before
        // and as they will be written and where the task stands in them.
        std::function<void(const QStringList& before, const QStringList& after, int at)> beforeWrite;
        // Runs after a successful write, under the same hold, before the read pass, with the
        // lines written and where the task stands in them.
        std::function<void(const QStringList& written, int at)> afterWrite;
        // Runs last, still under the hold of the write, whether the write went through or not.
        std::function<void(bool wrote)> settled;
    };
    bool changeTask(const TodoItem& task, const TaskChange& change);

    // Where the task stands in `lines` (TaskLookup::find); -1 when it is missing or when more
    // than one line could be it.
    int resolveLineIndex(const QStringList& lines, const TodoItem& task, bool openOnly) const;
    // The same, setting the store's notice when the task cannot be told.
    int locate(const QStringList& lines, const TodoItem& task, unsigned kinds, bool placeOnly = false);

    // The block an intent about `line` names, in `lines` of the document `name` (todos.md when
    // none).
    static std::optional<Target> target(const QStringList& lines, int line,
                                        const std::optional<QString>& name = std::nullopt);
    static std::optional<int> blockOrdinal(int line, const QStringList& lines, FileKind kind);
    static bool spliceBlock(QStringList& lines, int from, int to, bool downward);
    static FieldMap timerFields(const QString& line);
    // Intents that edit every line the change altered in place (the line count unchanged).
    static std::vector<Intent> editsOfChangedLines(const QStringList& before, const QStringList& after,
                                                   const std::function<FieldMap(const QString&)>& fields);

    // The intents of the last todos.md write that went through, as they were handed to the index.
    const std::vector<Intent>& lastWrittenIntents() const { return m_lastWrittenIntents; }

private:
    void forgetUnwritten();
    // Lets go of todos.md's text last known (and the index's copy of it) before the text that
    // replaces it is made, keeping the lines it was cut into for a write that fails.
    void letGoOfKnown();
    // Commits the todos.md write waiting for its change's second document, alone.
    void commitWaiting();
    bool writeLocked(const std::vector<Intent>& intents, const Change& reapply, const std::optional<QString>& batch);

    ScheduleStore& m_store;
    QHash<QString, QString> m_lastKnownBytes;
    std::unique_ptr<VaultLock> m_lock;
    int m_holds = 0;
    VaultWrite::FolderSyncs m_folderSyncs;
    // The texts written under the hold this store has now, by key, and the lines of those noted
    // with theirs; emptied when it ends.
    QHash<QString, QString> m_writtenUnderHold;
    QHash<QString, QStringList> m_writtenLinesUnderHold;
    std::vector<Intent> m_lastWrittenIntents;
    // A change of two documents is under way (a TaskChange with an afterWrite): the index
    // commit of its todos.md write waits in m_waiting for the second document's, and both go
    // in one transaction, one flush of the index instead of two.
    bool m_pairing = false;
    std::optional<StagedWrite> m_waiting;
    // The text todoLinesOf last cut, and its lines; both held, so neither's data can be freed
    // and taken by another text while they are kept.
    QString m_cutText;
    QStringList m_cutLines;
    // The break between every two of those lines in that text when it was joined from them;
    // for a text read, "\n" when no other break stands in it, else empty.
    QString m_cutBreak;
    // todos.md's text last known was let go for a write that has not gone through yet; its
    // lines stand for it. Nothing is known to hold the disk against until the file is read again
    // or the write goes through: a compare fails meanwhile, so the file is read and imported.
    bool m_knownLetGo = false;
    QStringList m_letGoLines;
};

} // namespace corvantis
