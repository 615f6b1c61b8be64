#include "ledger/StoreLocation.h"

#include "util/Clock.h"
#include "util/DocSyncHash.h"
#include "util/SharedFile.h"
#include "ledger/LedgerSql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::StoreLocation {

namespace {

using ledgersql::nowMs;

std::optional<QString> ledgerOverride()
{
    const QString v = qEnvironmentVariable("CORVANTIS_LEDGER");
    if (v.isEmpty())
        return std::nullopt;
    return v;
}

QString scratchFallback()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Corvantis/scratch-index");
}

// A folder we may keep private files in: a real folder (not a link), ours, and closed to
// group and others. A shared temporary folder fails this when someone else planted it.
bool isPrivateFolder(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Creates the folder closed to others. `repair` tightens an existing folder of ours; a root in
// the shared temporary folder is never repaired, only passed over, since a folder that was
// open may already hold what someone else put there.
void makePrivateFolder(const QString& path, bool repair = true)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray p = QFile::encodeName(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno == EEXIST && repair) {
        struct stat st {};
        if (::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
            ::chmod(p.constData(), 0700);
    }
}

// The scratch root after making sure it is private; a planted or loosened folder in the
// shared temporary folder is passed over for one under the user's own cache.
QString preparedRoot(StoreMode mode, const std::optional<QString>& override)
{
    const QString root = rootDirectory(mode, override);
    if (override)
        return root;
    makePrivateFolder(root, mode == StoreMode::local);
    if (mode == StoreMode::scratch && !isPrivateFolder(root)) {
        const QString fallback = scratchFallback();
        makePrivateFolder(fallback);
        return fallback;
    }
    return root;
}

bool somethingAt(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

int removeEntry(const char* path, const struct stat*, int flag, struct FTW*)
{
    if (flag == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0; // keep going whatever failed
}

} // namespace

QString rootDirectory(StoreMode mode)
{
    return rootDirectory(mode, ledgerOverride());
}

QString rootDirectory(StoreMode mode, const std::optional<QString>& override)
{
    if (override && !override->isEmpty())
        return *override;
    if (mode == StoreMode::scratch) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
            return runtime + QStringLiteral("/corvantis-index");
        return QDir::tempPath() + QStringLiteral("/corvantis-index-") +
               QString::number(::getuid());
    }
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Corvantis/vaults");
}

QString canonicalRoot(const QString& vaultPath)
{
    const QString canonical = QFileInfo(vaultPath).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    if (vaultPath.isEmpty())
        return vaultPath;
    return QDir::cleanPath(QDir(vaultPath).absolutePath());
}

QString digest(const QString& vaultPath)
{
    return DocSync::hash(canonicalRoot(vaultPath)).left(16);
}

QString directory(const QString& vaultPath, StoreMode mode)
{
    const auto override = ledgerOverride();
    const QString root = preparedRoot(mode, override);
    const QString dir = root + u'/' + digest(vaultPath);
    makePrivateFolder(dir);

    const QString canonical = canonicalRoot(vaultPath);
    const QString marker = dir + QStringLiteral("/vault-path.txt");
    if (SharedFile::readUtf8(marker) != canonical) {
        QSaveFile f(marker);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(canonical.toUtf8());
            f.commit();
        }
    }
    // The index can always be rebuilt from the documents: backup tools that honour cache
    // tags (tar, borg, restic) leave it out.
    const QString tag = dir + QStringLiteral("/CACHEDIR.TAG");
    if (!QFileInfo::exists(tag)) {
        QSaveFile f(tag);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("Signature: 8a477f597d28d172789f06886806bc55\n"
                    "# Corvantis block index: rebuilt from the vault when missing.\n");
            f.commit();
        }
    }
    return dir;
}

void reapOrphans(const QString& keeping, StoreMode mode)
{
    reapOrphans(keeping, mode, ledgerOverride());
}

void reapOrphans(const QString& keeping, StoreMode mode, const std::optional<QString>& override)
{
    QString root = rootDirectory(mode, override);
    if (!override && mode == StoreMode::scratch && !isPrivateFolder(root))
        root = scratchFallback();
    QDir dir(root);
    if (!dir.exists())
        return;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDir::NoSort);
    const QString keeper = digest(keeping);
    const qint64 cutoff = nowMs() - 2'592'000'000LL;
    for (const QString& name : entries) {
        if (name == keeper)
            continue;
        const QString entry = root + u'/' + name;
        const auto vault = SharedFile::readUtf8(entry + QStringLiteral("/vault-path.txt"));
        if (!vault)
            continue;
        if (somethingAt(*vault))
            continue;
        struct stat st {};
        if (::stat(QFile::encodeName(entry + QStringLiteral("/ledger.sqlite")).constData(), &st) != 0)
            continue;
        const qint64 mtimeMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
        if (mtimeMs >= cutoff)
            continue;
        removeTree(entry);
    }
}

void removeTree(const QString& path)
{
    ::nftw(QFile::encodeName(path).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace corvantis::StoreLocation
