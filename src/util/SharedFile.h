#pragma once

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

// An advisory lock serialising read-modify-write of one file between processes. It is held
// on a sidecar file ("<file>.lock" or a folder's ".lock"), because every replace gives the
// data file a new inode. Waiting is bounded: after `waitMs` the caller goes ahead unlocked,
// so operations that must never fail still complete. The default is generous because going
// ahead unlocked can drop another process's append (a pending hand-off, a log entry): a
// busy machine with many agents can keep the lock queued for seconds.
// Takes an exclusive advisory lock (flock) on an open descriptor, trying again for at most
// `waitMs`; whether it was taken. When not, errno says why: EWOULDBLOCK while another holder
// kept it, anything else when the file system cannot lock this descriptor at all.
bool lockDescriptor(int fd, int waitMs);

class Lock {
public:
    static constexpr int defaultWaitMs = 10000;

    explicit Lock(const QString& lockPath, int waitMs = defaultWaitMs);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool held() const { return m_fd >= 0; }

    static QString sidecar(const QString& dataPath) { return dataPath + QStringLiteral(".lock"); }

private:
    int m_fd = -1;
};

} // namespace corvantis::SharedFile
