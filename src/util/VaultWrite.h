#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <future>
#include <optional>

namespace corvantis {

// The one way the shared library writes a vault document: the whole file is replaced at once,
// so a reader (the app, a sync client, an editor) sees the old text or the new one, never half.
namespace VaultWrite {

struct Result {
    enum class Kind { failed, wrote };
    Kind kind = Kind::wrote;
    QString error; // the system's description; only for `failed`

    static Result failed(QString description) { return {Kind::failed, std::move(description)}; }
    static Result wrote() { return {Kind::wrote, {}}; }

    bool ok() const { return kind == Kind::wrote; }
    // The sentence an agent or a person is shown; nothing for a successful write.
    std::optional<QString> message() const;

    friend bool operator==(const Result& a, const Result& b)
    {
        return a.kind == b.kind && (a.kind == Kind::wrote || a.error == b.error);
    }
};

// The folder syncs that make several writes' renames durable, taken once per folder for all of
// them. A writer that replaces two documents of one folder as one change (under the vault lock)
// hands the same batch to both writes and syncs it before it reports the change made: one sync
// of the folder instead of one per document. Syncs whatever is still pending when it ends.
class FolderSyncs {
public:
    FolderSyncs() = default;
    FolderSyncs(const FolderSyncs&) = delete;
    FolderSyncs& operator=(const FolderSyncs&) = delete;
    ~FolderSyncs() { sync(); }

    // Notes a folder a write renamed into (its local encoding), to be synced with the batch.
    void add(const QByteArray& folder);
    // Syncs each folder written since the last sync, once, then removes the stale temporary
    // files there (what every write does after its rename); waits for a sync started ahead.
    void sync();
    // Starts the sync of the folders written so far on another thread, so the wait for the disk
    // goes on beside what the writer does next; sync() waits for it.
    void syncAhead();
    bool pending() const { return !m_folders.isEmpty() || m_ahead.valid(); }

private:
    QList<QByteArray> m_folders;
    std::shared_future<void> m_ahead;
};

// Writes the lines joined by `lineBreak` (no final break added) as UTF-8 to the absolute path.
// The folder must exist. A symbolic link is followed and its target replaced, keeping the link
// and the target's permissions. After a write, stale temporary files in the folder are removed.
// The folder is synced (so the rename survives a power cut) before the call returns, or, with
// `deferred`, when that batch syncs.
Result lines(const QStringList& lines, const QString& path, QStringView lineBreak = u"\n",
             FolderSyncs* deferred = nullptr);
// The same for a whole text, written as it is.
Result text(QStringView text, const QString& path, FolderSyncs* deferred = nullptr);

// For tests: called with each folder just synced after a rename (on the thread that synced it),
// until set to nothing.
void setFolderSyncObserver(std::function<void(const QString& folder)> observer);

// The line break the document at `path` is written back with (Text::lineBreakOf its text): CR
// LF for a CR LF file, "\n" for any other and for a file that is missing or cannot be read.
QStringView lineBreakAt(const QString& path);

// Removes the hidden temporary files that writes of the vault's documents left behind when
// their writer died (".todos.md.1a2b3c.tmp"), only those no live writer holds; how many.
int removeStaleTemporaries(const QString& folder);

} // namespace VaultWrite

} // namespace corvantis
