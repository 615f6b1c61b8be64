#include "util/SupportPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::SupportPaths {
namespace {

// True when `path` is (or has just been made) a folder that only this user can enter.
bool privateFolder(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat: a symbolic link planted by another user must not redirect us.
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(p.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString home()
{
    return QDir::homePath();
}

QString fromHome(const QString& path)
{
    const QString h = home();
    if (path == h)
        return QStringLiteral("~");
    if (path.startsWith(h + u'/'))
        return u'~' + path.mid(h.size());
    return path;
}

QString supportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Corvantis");
}

QString runtimeFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString tmp = QDir::tempPath() + QStringLiteral("/corvantis-") + QString::number(::getuid());
    if (privateFolder(tmp))
        return tmp;
    return supportFolder() + QStringLiteral("/run");
}

} // namespace corvantis::SupportPaths
