#include "util/VaultWrite.h"

#include "util/Beside.h"
#include "util/FdIo.h"
#include "util/SharedFile.h"
#include "util/StaleTemporaries.h"
#include "util/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <system_error>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::VaultWrite {

std::optional<QString> Result::message() const
{
    if (kind == Kind::wrote)
        return std::nullopt;
    return QStringLiteral("Couldn't write to the vault \u2014 nothing was saved. ") + error;
}

namespace {

// Users keep vaults in synced folders through links; replacing the link itself with a plain
// file would silently detach the document from the synced copy.
QString resolvedTarget(const QString& path)
{
    QString target = path;
    for (int hops = 0; hops < 32; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
    }
    return {};
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A temporary file with its writer's lock. The writer holds an exclusive lock on its file
// from the moment it appears until after the rename, so a sweeper that can take the lock
// knows the writer is gone; the lock goes with the writer's process however it ends.
struct Temporary {
    QByteArray path;
    int fd = -1;     // written, then closed before the rename to catch a late write error
    int lockFd = -1; // held until the new text is in place
};

// Creates a fresh temporary file beside `finalName` and takes its lock; when a sweeper took
// the file between its creation and the lock, another name is tried.
std::optional<Temporary> createTemporary(const QByteArray& dirPath, const QByteArray& finalName)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        Temporary t;
        t.path = dirPath + "/." + finalName + "." + QByteArray::number(QRandomGenerator::global()->generate(), 16)
            + ".tmp";
        t.fd = ::open(t.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (t.fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::nullopt;
        }
        // Open for writing as well: NFS turns flock into a byte-range lock, which needs that.
        t.lockFd = ::open(t.path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (t.lockFd < 0) {
            if (errno != ENOENT) {
                // Not even its writer may open it again (a umask without the owner's read):
                // no sweeper can open it either, so it needs no lock.
                return t;
            }
            ::close(t.fd);
            continue; // swept before it could be locked
        }
        const bool locked = SharedFile::lockDescriptor(t.lockFd, 2000);
        // A file system without locks: no sweeper can take a lock there either.
        const bool unlockable = !locked && errno != EWOULDBLOCK && errno != EINTR;
        struct stat mine {}, named {};
        const bool stillNamed = ::fstat(t.fd, &mine) == 0 && ::lstat(t.path.constData(), &named) == 0
            && sameFile(mine, named);
        if ((locked || unlockable) && stillNamed)
            return t;
        if (stillNamed)
            ::unlink(t.path.constData());
        ::close(t.lockFd);
        ::close(t.fd);
    }
    errno = EEXIST;
    return std::nullopt;
}

} // namespace

int removeStaleTemporaries(const QString& folder)
{
    return StaleTemporaries::sweep(QFile::encodeName(folder).constData());
}

namespace {

std::function<void(const QString&)>& folderSyncObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

// Makes the renames into the folder survive a power cut; the new texts are already complete
// either way.
void syncFolder(const QByteArray& folder)
{
    if (const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (const auto& observer = folderSyncObserver())
        observer(QFile::decodeName(folder));
}

} // namespace

void setFolderSyncObserver(std::function<void(const QString& folder)> observer)
{
    folderSyncObserver() = std::move(observer);
}

void FolderSyncs::add(const QByteArray& folder)
{
    if (!m_folders.contains(folder))
        m_folders.append(folder);
}

namespace {

void syncAndSweep(const QList<QByteArray>& folders)
{
    for (const QByteArray& folder : folders) {
        syncFolder(folder);
        StaleTemporaries::sweep(folder.constData());
    }
}

} // namespace

void FolderSyncs::sync()
{
    if (m_ahead.valid())
        std::exchange(m_ahead, {}).get();
    // Taken out first: a sweep or an observer that writes again starts a batch of its own.
    syncAndSweep(std::exchange(m_folders, {}));
}

void FolderSyncs::syncAhead()
{
    if (m_folders.isEmpty())
        return;
    if (m_ahead.valid())
        std::exchange(m_ahead, {}).get();
    m_ahead = Beside::run<void>([folders = std::exchange(m_folders, {})] { syncAndSweep(folders); });
}

QStringView lineBreakAt(const QString& path)
{
    const std::optional<QString> text = SharedFile::readUtf8(path);
    return text ? Text::lineBreakOf(*text) : QStringView(u"\n");
}

namespace {

// Replaces the file at `path` atomically with the bytes `fill` writes to the descriptor of the
// new file (false when a write failed, errno telling why); the folder is synced at once, or
// noted in `deferred` for its batch's sync.
Result replace(const QString& path, const std::function<bool(int fd)>& fill, FolderSyncs* deferred);

// Text written to a file as UTF-8 a stretch at a time, so a whole document is never held
// encoded beside the text it came from. A stretch never ends between the halves of a
// surrogate pair, so the bytes are those of the whole text encoded at once.
class Utf8Writer {
public:
    explicit Utf8Writer(int fd) : m_fd(fd) { m_pending.reserve(stretch + 1); }

    bool add(QStringView text)
    {
        while (!text.isEmpty()) {
            if (m_pending.isEmpty() && text.size() > stretch) {
                // A long text goes out a stretch at a time straight from itself, not through a
                // copy in the pending text (a copy of a whole document per write).
                const qsizetype went = put(text.first(stretch), false);
                if (went < 0)
                    return false;
                text = text.sliced(went);
                continue;
            }
            const qsizetype room = std::min(text.size(), stretch - m_pending.size());
            m_pending.append(text.first(room));
            text = text.sliced(room);
            if (m_pending.size() >= stretch && !flush(false))
                return false;
        }
        return true;
    }
    bool finish() { return flush(true); }

private:
    static constexpr qsizetype stretch = 64 * 1024;

    // Encodes and writes `text`, short of a high surrogate at its end unless `last`; how many
    // units went, or -1 when the write failed.
    qsizetype put(QStringView text, bool last)
    {
        qsizetype length = text.size();
        if (!last && length > 0 && text.at(length - 1).isHighSurrogate())
            --length;
        const QByteArray bytes = text.first(length).toUtf8();
        return FdIo::writeAll(m_fd, bytes.constData(), std::size_t(bytes.size())) ? length : -1;
    }

    bool flush(bool last)
    {
        const qsizetype went = put(m_pending, last);
        if (went < 0)
            return false;
        m_pending.remove(0, went);
        return true;
    }

    int m_fd;
    QString m_pending;
};

} // namespace

Result lines(const QStringList& lines, const QString& path, QStringView lineBreak, FolderSyncs* deferred)
{
    return replace(path, [&](int fd) {
        Utf8Writer out(fd);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if ((i > 0 && !out.add(lineBreak)) || !out.add(lines[i]))
                return false;
        }
        return out.finish();
    }, deferred);
}

Result text(QStringView text, const QString& path, FolderSyncs* deferred)
{
    return replace(path, [text](int fd) {
        Utf8Writer out(fd);
        return out.add(text) && out.finish();
    }, deferred);
}

namespace {

Result replace(const QString& path, const std::function<bool(int fd)>& fill, FolderSyncs* deferred)
{
    const QString target = resolvedTarget(path);
    if (target.isEmpty())
        return Result::failed(QStringLiteral("Too many levels of symbolic links: %1").arg(path));

    const QFileInfo info(target);
    if (info.exists() && !info.isFile())
        return Result::failed(QStringLiteral("Not a regular file: %1").arg(path));
    if (!info.dir().exists())
        return Result::failed(QStringLiteral("No such folder: %1").arg(QDir::toNativeSeparators(info.absolutePath())));

    // Written by hand rather than with QSaveFile: QSaveFile reports success when the disk
    // accepts only part of the text (a short write), and would then rename a truncated
    // document over the good one.
    const QByteArray finalPath = QFile::encodeName(info.absoluteFilePath());
    const QByteArray dirPath = QFile::encodeName(info.absolutePath());
    struct stat old {};
    const bool existed = ::stat(finalPath.constData(), &old) == 0;

    std::optional<Temporary> temp = createTemporary(dirPath, QFile::encodeName(info.fileName()));
    if (!temp)
        return Result::failed(systemError());
    int& fd = temp->fd;
    const auto releaseLock = [&] {
        if (temp->lockFd >= 0)
            ::close(temp->lockFd);
        temp->lockFd = -1;
    };

    auto fail = [&](const QString& error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp->path.constData());
        releaseLock();
        return Result::failed(error);
    };

    if (existed) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(systemError());
        // Only possible for a privileged process; a plain user already owns what they write.
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }

    if (!fill(fd))
        return fail(systemError());
    if (::fsync(fd) != 0)
        return fail(systemError());
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(systemError());
    if (::rename(temp->path.constData(), finalPath.constData()) != 0)
        return fail(systemError());
    releaseLock();
    if (deferred) {
        deferred->add(dirPath);
        return Result::wrote();
    }
    syncFolder(dirPath);
    removeStaleTemporaries(info.absolutePath());
    return Result::wrote();
}

} // namespace

} // namespace corvantis::VaultWrite
