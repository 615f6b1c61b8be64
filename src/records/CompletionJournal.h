#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// A change to the person that takes several writes of the vault's documents (completing a task:
// the tick, then the entry in done.md; reopening one: the line, then the entry out of the log;
// closing the day: the batch, then the log's lines) would be left half made by a writer killed
// between them. Before the first write the writer notes the whole change, and clears the note
// once the last write is in. The note is only ever written and cleared under the vault lock, so
// one found by the next holder of the lock (the app or an agent server, in any environment) was
// left by a writer that died: the holder settles it before writing anything itself.
//
// The note lives inside the vault, so every program that opens the vault meets it whatever its
// state folder or user: a hidden folder (`.corvantis/journal.json`, private to its writer) that
// no document reader, the sync, the file watcher nor the index looks at, and that the vault's
// history leaves out.
namespace corvantis::CompletionJournal {

// A completion: the tick's line, and the entry that goes with it. Settled line by line, so an
// editor's change elsewhere in the documents after the kill does not stop it.
struct Entry {
    QString document;       // absolute path of the document that holds the task
    QString line;           // the task's line as written, ticked off
    int linesBefore = 0;    // how many lines of exactly that text the document held before
    QString donePath;       // absolute path of done.md
    QString day;            // the done.md section the entry goes under, yyyy-MM-dd
    QString title;          // a title is logged once a day
    QStringList block;      // the entry's lines: its head and its notes
    bool operator==(const Entry&) const = default;
};

// One document of a change of several, written in the order of the change.
struct Document {
    QString path;                      // absolute
    std::optional<QByteArray> before;  // digest of its text before; nothing when it was missing
    QList<QByteArray> between;         // digests of the texts its own writes pass through
    QString after;                     // its text once the change is made
    bool operator==(const Document&) const = default;
};

// The hidden folder of the vault the note is kept in.
inline constexpr QStringView folderName = u".corvantis";

// Where the vault's note is kept; empty while the vault folder does not exist.
QString path(const QString& vaultDir);
// Whether a note is waiting; cheap enough to ask before every read of the vault.
bool pending(const QString& vaultDir);
// Replaces the note at once and privately; false when it could not be written.
bool write(const QString& vaultDir, const Entry& entry);
bool write(const QString& vaultDir, const QList<Document>& change);
void clear(const QString& vaultDir);
// The note as written; nothing when there is none, it cannot be read or it is of the other kind.
std::optional<Entry> read(const QString& vaultDir);
std::optional<QList<Document>> readChange(const QString& vaultDir);

QByteArray digest(QStringView text);
// The document at `path` as it is now and as `steps` leave it, one after the other, each step
// one write of its own (lines split and joined as every writer of the vault does, with the
// document's own line break); nothing when it cannot be read.
std::optional<Document> planned(const QString& path, const std::vector<std::function<void(QStringList&)>>& steps);

// Adds the entry to done.md unless that day already logs the title; false when done.md could
// not be read or written.
bool logEntry(const Entry& entry);

enum class Outcome {
    none,     // no note was waiting
    finished, // part of the change had landed: the rest is written now
    dropped,  // nothing had landed, all of it had, or a document has changed since: nothing to do
    kept,     // a document could not be read or written: the note waits for the next holder
};
// Settles a note left behind (and one a former version kept in the per-user state folder). The
// caller holds the vault lock.
Outcome settle(const QString& vaultDir);

} // namespace corvantis::CompletionJournal
