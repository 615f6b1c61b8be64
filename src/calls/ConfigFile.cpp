#include "calls/ConfigFile.h"

#include "util/FdIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::ConfigFile {
namespace {

Q_LOGGING_CATEGORY(lcConfig, "corvantis.calls.config")

constexpr int maxLinkHops = 32;
// Rounds of read, edit and compare before giving up on a file its owner keeps rewriting.
constexpr int maxRounds = 5;

// A complete copy beside the target, flushed, with the target's permissions (a new file is
// private: these files can hold tokens for the agents' servers).
QByteArray writeTemporary(const QFileInfo& target, const QByteArray& bytes)
{
    const QByteArray dir = QFile::encodeName(target.absolutePath());
    struct stat old {};
    const bool existed = ::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray temp = dir + "/." + QFile::encodeName(target.fileName()) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        bool ok = !existed || ::fchmod(fd, old.st_mode & 07777) == 0;
        ok = ok && FdIo::writeAll(fd, bytes.constData(), std::size_t(bytes.size())) && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (ok)
            return temp;
        ::unlink(temp.constData());
        return {};
    }
    return {};
}

} // namespace

QString resolved(const QString& path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < maxLinkHops; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        // Replacing the link itself would detach the file from the dotfiles repository it
        // points into; the new bytes go where the link leads.
        target = info.symLinkTarget();
    }
    return {};
}

Content read(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {Content::Status::missing, {}};
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return {Content::Status::unreadable, {}};
    Content c{Content::Status::read, file.readAll()};
    if (file.error() != QFileDevice::NoError)
        return {Content::Status::unreadable, {}};
    return c;
}

Update update(const QString& path, const Editor& edit, bool createFolders)
{
    if (createFolders)
        QDir().mkpath(QFileInfo(path).absolutePath());
    const QString target = resolved(path);
    if (target.isEmpty()) {
        qCWarning(lcConfig) << "too many symbolic links:" << path;
        return Update::failed;
    }
    const QFileInfo info(target);
    if (createFolders)
        QDir().mkpath(info.absolutePath());

    for (int round = 0; round < maxRounds; ++round) {
        const Content before = read(target);
        if (before.status == Content::Status::unreadable)
            return Update::refused;
        const Edit e = edit(before.missing() ? std::nullopt : std::optional<QByteArray>(before.bytes));
        if (e.kind == Edit::Kind::keep)
            return Update::unchanged;
        if (e.kind == Edit::Kind::refuse)
            return Update::refused;

        const QByteArray temp = writeTemporary(info, e.bytes);
        if (temp.isEmpty()) {
            qCWarning(lcConfig) << "cannot write beside" << target;
            return Update::failed;
        }
        // The owner may have rewritten the file while the edit ran; renaming over it now would
        // throw that change away. Start again from what is there.
        const Content now = read(target);
        if (now.status != before.status || now.bytes != before.bytes) {
            ::unlink(temp.constData());
            continue;
        }
        if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
            qCWarning(lcConfig) << "cannot replace" << target << ::strerror(errno);
            ::unlink(temp.constData());
            return Update::failed;
        }
        const QByteArray dir = QFile::encodeName(info.absolutePath());
        if (const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        return Update::written;
    }
    qCWarning(lcConfig) << "kept changing while it was being edited:" << target;
    return Update::failed;
}

} // namespace corvantis::ConfigFile
