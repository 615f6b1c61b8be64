#include "util/VaultWrite.h"

#include "util/SharedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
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

// The documents both programs replace whole; only their temporary files are ever swept.
bool isDocumentName(QStringView name)
{
    static const QStringList names{QStringLiteral("todos.md"),   QStringLiteral("done.md"),
                                   QStringLiteral("memory.md"),  QStringLiteral("ideas.md"),
                                   QStringLiteral("learned.md"), QStringLiteral("briefing.md")};
    return names.contains(name);
}

// "." + document + "." + one to eight lower-case hex digits + ".tmp", as `lines` names them.
bool isOwnTemporary(QStringView name)
{
    if (!name.startsWith(u'.') || !name.endsWith(QLatin1String(".tmp")))
        return false;
    const QStringView middle = name.sliced(1, name.size() - 5);
    const qsizetype dot = middle.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView hex = middle.sliced(dot + 1);
    if (hex.isEmpty() || hex.size() > 8)
        return false;
    for (QChar c : hex)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return isDocumentName(middle.first(dot));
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
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.' || !isOwnTemporary(QFile::decodeName(entry->d_name)))
            continue;
        // Never followed: a link by that name is not ours, nor is what it points at.
        // Opened as the writer opens it to lock it; a file only its reader may open (the
        // writer copied a read-only document's mode) is tried read-only.
        int fd = ::openat(dirFd, entry->d_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named)
            && ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

Result lines(const QStringList& lines, const QString& path)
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

    const QByteArray bytes = lines.join(u'\n').toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(systemError());
        }
        done += n;
    }
    if (::fsync(fd) != 0)
        return fail(systemError());
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(systemError());
    if (::rename(temp->path.constData(), finalPath.constData()) != 0)
        return fail(systemError());
    releaseLock();
    // Makes the rename itself survive a power cut; the new text is already complete either way.
    if (const int dirFd = ::open(dirPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    removeStaleTemporaries(info.absolutePath());
    return Result::wrote();
}

} // namespace corvantis::VaultWrite
