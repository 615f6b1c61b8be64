/*
 * Works out from an executable's path whether it runs from a per-user release tree, and switches,
 * rolls back and prunes the releases there. detect fills in the root and kind once; which release
 * is current or previous is not cached but read from the links at each call. makeCurrent does the
 * moving of links, rollBack goes through it, and prune spares the releases those links name.
 */
#include "update/InstallLayout.h"

#include "update/UpdateLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

namespace {

// Owned by this user and writable: root running an app out of a root-owned tree would pass the
// permission test alone, yet that tree is the system's.
bool ownedAndWritable(const QString& path)
{
    // lstat looks at the path itself, so a symbolic link to a directory fails S_ISDIR and doesn't
    // count.
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    return ::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && ::access(p.constData(), W_OK) == 0;
}

bool underSystemPrefix(const QString& path)
{
    // The trailing slashes keep the match to whole folder names: "/optional/x" is not under
    // "/opt/".
    static const char* const prefixes[] = {"/usr/", "/bin/", "/sbin/", "/lib/", "/lib64/", "/opt/",
                                           "/snap/", "/nix/store/", "/app/"};
    for (const char* prefix : prefixes) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

std::optional<QByteArray> readLink(const QString& path)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target.data(), static_cast<size_t>(target.size()));
    // readlink(2) cuts a long target without an error, so a result that fills the buffer may be
    // incomplete and is refused.
    if (n <= 0 || n >= target.size())
        return std::nullopt;
    target.truncate(n);
    return target;
}

// Puts a link named `name` in `root` pointing at `target`: a fresh link under a unique name,
// then rename(2) over the old one, so readers see the old link or the new one, never none.
QString replaceLink(const QString& root, const QString& name, const QByteArray& target)
{
    // Made in `root` itself because rename(2) can't cross file systems.
    const QByteArray temp = QFile::encodeName(root + QStringLiteral("/.") + name + u'-'
                                              + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (::symlink(target.constData(), temp.constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (::rename(temp.constData(), QFile::encodeName(root + u'/' + name).constData()) != 0) {
        // Saved first, because unlink may overwrite errno.
        const int saved = errno;
        ::unlink(temp.constData());
        return QString::fromLocal8Bit(std::strerror(saved));
    }
    return {};
}

QByteArray versionTarget(const SemVer& v)
{
    // Relative to the root, so the link still holds if the whole tree is moved.
    return QByteArrayLiteral("versions/") + QFile::encodeName(v.folderName());
}

} // namespace

InstallLayout InstallLayout::detect(const QString& executablePath)
{
    InstallLayout layout;
    const QFileInfo exe(QDir::cleanPath(executablePath));
    layout.m_executableName = exe.fileName();
    const QDir bin = exe.absoluteDir();
    const QString binPath = bin.absolutePath();
    // For /home/u/app/versions/1.2.0/bin/corvantis the running folder is
    // /home/u/app/versions/1.2.0, and two more steps up give the root /home/u/app.
    layout.m_runningFolder = QFileInfo(binPath).absolutePath();

    const QFileInfo release(layout.m_runningFolder);
    const QFileInfo versions(release.absolutePath());
    const QString root = versions.absolutePath();
    const bool ours = QFileInfo(binPath).fileName() == u"bin" && versions.fileName() == u"versions"
        && SemVer::parse(release.fileName()) && QFileInfo(root + QStringLiteral("/current")).isSymLink();
    if (ours) {
        layout.m_root = root;
        // An update renames links in the root and adds or removes folders under versions/, so both
        // must be writable. A tree that fails this still gets its root and can be asked for its
        // versions.
        layout.m_kind = ownedAndWritable(root) && ownedAndWritable(versions.absoluteFilePath())
            ? InstallKind::selfUpdating
            : InstallKind::packaged;
        return layout;
    }
    // The root stays empty from here on, which makes linkVersion return nothing and prune do
    // nothing.
    layout.m_kind = underSystemPrefix(exe.absoluteFilePath()) || !ownedAndWritable(binPath)
        ? InstallKind::packaged
        : InstallKind::unmanaged;
    return layout;
}

std::optional<SemVer> InstallLayout::linkVersion(const QString& name) const
{
    if (m_root.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> target = readLink(m_root + u'/' + name);
    if (!target)
        return std::nullopt;
    QByteArrayList parts = target->split('/');
    // A trailing slash leaves an empty last part: "versions/1.2.0/" is read like "versions/1.2.0".
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (parts.size() < 2 || parts.at(parts.size() - 2) != "versions")
        return std::nullopt;
    // Only links we wrote ("versions/<version>") or their absolute spelling under this root.
    if (parts.size() > 2 && QFile::decodeName(parts.mid(0, parts.size() - 2).join('/')) != m_root)
        return std::nullopt;
    return SemVer::parse(QFile::decodeName(parts.last()));
}

std::optional<SemVer> InstallLayout::currentVersion() const
{
    return linkVersion(QStringLiteral("current"));
}

std::optional<SemVer> InstallLayout::previousVersion() const
{
    return linkVersion(QStringLiteral("previous"));
}

QString InstallLayout::stableExecutable() const
{
    return m_root + QStringLiteral("/current/bin/") + m_executableName;
}

QString InstallLayout::makeCurrent(const SemVer& to) const
{
    // Both links are read before either is replaced, since the first rename below overwrites
    // `previous`.
    const std::optional<QByteArray> before = readLink(m_root + QStringLiteral("/current"));
    const std::optional<QByteArray> previousBefore = readLink(m_root + QStringLiteral("/previous"));
    const QByteArray target = versionTarget(to);
    // `previous` first: should the process die between the two renames, `previous` and
    // `current` name the same release, and the release that starts is still the old one.
    if (before && *before != target) {
        // Skipped when `to` is already current; otherwise both links would name one release and
        // rollBack would have nowhere to go. A failure here is logged and the switch goes ahead.
        if (const QString error = replaceLink(m_root, QStringLiteral("previous"), *before); !error.isEmpty())
            qCWarning(lcUpdate).noquote() << "Corvantis: couldn't keep the previous release:" << error;
    }
    if (const QString error = replaceLink(m_root, QStringLiteral("current"), target); !error.isEmpty()) {
        // `current` didn't move, so `previous` gets its old target back. If there was none, the
        // link just written stays and names the current release.
        if (previousBefore)
            replaceLink(m_root, QStringLiteral("previous"), *previousBefore);
        return error;
    }
    return {};
}

QString InstallLayout::rollBack() const
{
    const std::optional<SemVer> current = currentVersion();
    const std::optional<SemVer> previous = previousVersion();
    if (!current || !previous || *current == *previous)
        return QStringLiteral("there is no earlier version to go back to");
    // Checked before any link moves, so `current` is not turned to a folder without the
    // executable.
    if (!QFileInfo(versionFolder(*previous) + QStringLiteral("/bin/") + m_executableName).isFile())
        return QStringLiteral("version %1 is no longer on disk").arg(previous->text());
    // makeCurrent records the release being left as `previous`: from 1.3.0 with 1.2.0 behind it,
    // this gives 1.2.0 with 1.3.0 behind it, and a second call goes forward again.
    return makeCurrent(*previous);
}

void InstallLayout::prune() const
{
    // With an empty root, versionsFolder() would be "/versions" at the top of the file system.
    if (m_root.isEmpty())
        return;
    const std::optional<SemVer> current = currentVersion();
    const std::optional<SemVer> previous = previousVersion();
    // The process may run from a release neither link names any more: started from 1.1.0, then
    // updated to 1.2.0 and 1.3.0.
    const QString running = QFileInfo(m_runningFolder).fileName();
    const QDir versions(versionsFolder());
    for (const QFileInfo& entry : versions.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        const QString name = entry.fileName();
        // 8 is the length of ".partial", so "1.2.0.partial" is tested as "1.2.0". Such folders go
        // whatever their age, so prune must not run while an install is filling one.
        const bool partial = name.endsWith(QStringLiteral(".partial"))
            && SemVer::parse(QStringView(name).chopped(8));
        const std::optional<SemVer> version = SemVer::parse(name);
        if (!partial) {
            // Folders whose names aren't versions are left alone.
            if (!version || name == running || (current && *current == *version) || (previous && *previous == *version))
                continue;
        }
        if (!QDir(entry.absoluteFilePath()).removeRecursively())
            qCWarning(lcUpdate).noquote() << "Corvantis: couldn't remove the old release folder" << entry.absoluteFilePath();
    }
}

QString InstallLayout::stablePath(const QString& path)
{
    const QStringList parts = QDir::cleanPath(path).split(u'/');
    // Searches from the end, so the innermost release folder wins. "/r/versions/1.2.0/bin/x"
    // matches at "1.2.0", keeps "/r" and becomes "/r/current/bin/x".
    for (qsizetype i = parts.size() - 1; i >= 2; --i) {
        if (parts.at(i - 1) != u"versions" || !SemVer::parse(parts.at(i)))
            continue;
        const QString root = parts.mid(0, i - 1).join(u'/');
        // Without a `current` link the mapped path would lead nowhere, so the search moves further
        // up.
        if (!QFileInfo(root + QStringLiteral("/current")).isSymLink())
            continue;
        QStringList out = parts.mid(0, i - 1);
        out.append(QStringLiteral("current"));
        out.append(parts.mid(i + 1));
        return out.join(u'/');
    }
    return path;
}

} // namespace corvantis
