#pragma once

#include "util/TurnLock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Small files that several processes of the two programs read and replace. A reader sees
// either the old or the new content, never part of one, and a crash halfway leaves the old
// file. Files are private to the user (0600, folders 0700).
namespace corvantis::SharedFile {

struct ReadResult {
    enum class Status { missing, read, unreadable };
    Status status = Status::missing;
    QByteArray bytes;
    QString error; // the system's description, for `unreadable`

    bool missing() const { return status == Status::missing; }
    bool ok() const { return status == Status::read; }
};

// The whole file. Only a plain file is read: a pipe, device or folder standing where the file
// should be is unreadable, and opening it never waits for a writer at the other end.
ReadResult read(const QString& path);
// The same, decoded as strict UTF-8: nothing when missing, unreadable or not UTF-8.
std::optional<QString> readUtf8(const QString& path);
// A document's lines as the readers split them (CR LF one break): none when missing; nothing
// when it cannot be read or is not UTF-8, so a caller never takes an unreadable file for empty.
std::optional<QStringList> readLines(const QString& path);

// Creates the folder and any missing parents, each new one 0700.
bool ensureFolder(const QString& path, QString* error = nullptr);

// How far a replace waits: for the disk (survives a power cut), or only for the kernel's page
// cache (survives a killed process, costs no flush).
enum class Flush { toDisk, toPageCache };

// Writes to a hidden temporary file beside `path`, flushes it as `flush` says and renames it
// over `path`. On failure the previous file stays as it was.
bool replace(const QString& path, const QByteArray& bytes, QString* error = nullptr, Flush flush = Flush::toDisk);

// Takes an exclusive advisory lock (flock) on an open descriptor, trying again for at most
// `waitMs`; whether it was taken. When not, errno says why: EWOULDBLOCK while another holder
// kept it, anything else when the file system cannot lock this descriptor at all.
bool lockDescriptor(int fd, int waitMs);
// The same, in turn with the writers already waiting. Waiters poll, and a writer that has just
// let the lock go and wants it again (an agent's server working through queued calls) would
// otherwise take it back before any waiter's next poll, round after round, until a waiter gave
// up. So every waiter holds a shared lock on the waiting room `roomPath` while it waits, and a
// writer that finds someone there waits its turn with them instead of trying at once. When
// the room cannot be used, plain polling remains.
bool lockInTurn(int fd, int waitMs, const QString& roomPath);

// An advisory lock serialising read-modify-write of one file between processes. It is held
// on a sidecar file ("<file>.lock" or a folder's ".lock"), because every replace gives the
// data file a new inode. A writer waits its turn, at most `waitMs`; one that did not get the
// lock must not write, since going ahead would let two read-modify-write cycles interleave
// and one of them lose its change (a hand-off, a call, a log entry). It refuses instead,
// with error() to report: an agent's tool answers that the file is busy and to retry, the
// app keeps what it meant to write and tries again on its next pass.
class Lock {
public:
    static constexpr int defaultWaitMs = TurnLock::writerWaitMs;
    // For the app's main thread, which must not hang and tries again on its next pass.
    static constexpr int passWaitMs = 500;

    // Creates the folder the lock file is kept in when it is missing.
    explicit Lock(const QString& lockPath, int waitMs = defaultWaitMs);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool held() const { return m_fd >= 0; }
    // Another writer kept the lock through the whole wait; otherwise a lock not held could
    // not be taken at all (no folder, no locking on this file system).
    bool busy() const { return m_busy; }
    // Why the lock is not held, one phrase naming the file: empty while held.
    const QString& error() const { return m_error; }

    static QString sidecar(const QString& dataPath) { return dataPath + QStringLiteral(".lock"); }
    // The waiting room kept beside a lock file.
    static QString room(const QString& lockPath) { return lockPath + QStringLiteral(".waiting"); }

private:
    int m_fd = -1;
    bool m_busy = false;
    QString m_error;
};

// How a read-modify-write under a Lock ended: done, refused because another writer kept the
// lock (try again shortly), or failed (unreadable content, a write error).
enum class Update { done, busy, failed };

} // namespace corvantis::SharedFile
