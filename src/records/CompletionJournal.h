#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Completing a task is two writes, the tick in its document and then the entry in done.md; a
// writer killed between them would leave a ticked task missing from the log. Before the first
// write the writer notes both halves here, in the per-user state folder (never in the vault,
// which is synced and committed), and clears the note once done.md has its entry. The note is
// only ever written and cleared under the vault lock, so one found by the next holder of the
// lock was left by a writer that died: the holder settles it before writing anything itself.
namespace corvantis::CompletionJournal {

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

// Where the vault's note is kept; empty while the vault folder does not exist.
QString path(const QString& vaultDir);
// Whether a note is waiting; cheap enough to ask before every read of the vault.
bool pending(const QString& vaultDir);
// Replaces the note at once and privately; false when it could not be written.
bool write(const QString& vaultDir, const Entry& entry);
void clear(const QString& vaultDir);
// The note as written; nothing when there is none or it cannot be read.
std::optional<Entry> read(const QString& vaultDir);

// Adds the entry to done.md unless that day already logs the title; false when done.md could
// not be read or written.
bool logEntry(const Entry& entry);

enum class Outcome {
    none,     // no note was waiting
    finished, // the tick had landed: done.md holds the entry now
    dropped,  // the tick never landed (or the entry was already there): nothing to do
    kept,     // a document could not be read or written: the note waits for the next holder
};
// Settles a note left behind. The caller holds the vault lock.
Outcome settle(const QString& vaultDir);

} // namespace corvantis::CompletionJournal
