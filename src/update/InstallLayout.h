#pragma once

#include "update/SemVer.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace corvantis {

// How the running copy was installed, which decides whether it may replace itself.
enum class InstallKind {
    // A per-user install the user can write:
    //   <root>/versions/<version>/bin/corvantis   (one folder per release)
    //   <root>/current -> versions/<version>      (the release that starts)
    //   <root>/previous -> versions/<version>     (the release before it, kept to go back to)
    // Desktop entries and agents' configuration use <root>/current/bin/..., which stays valid
    // across updates.
    selfUpdating,
    // Installed by the system (a distribution package, or a release tree the user can't
    // write): never replaced here; updates come through the package manager.
    packaged,
    // Anything else the user can write (a build folder, a copied binary): never replaced either,
    // since there is no release folder to put beside it.
    unmanaged,
};

// The per-user install the running executable belongs to, and the few operations an update
// needs on it. Every change of which release starts is one rename(2) of a link, so a crash at
// any moment leaves either the old or the new release in place, never neither.
class InstallLayout {
public:
    // Reads where `executablePath` (as /proc/self/exe gives it, links resolved) lives.
    static InstallLayout detect(const QString& executablePath);

    InstallKind kind() const { return m_kind; }
    QString root() const { return m_root; }                // selfUpdating only
    QString versionsFolder() const { return m_root + QStringLiteral("/versions"); }
    QString versionFolder(const SemVer& v) const { return versionsFolder() + u'/' + v.folderName(); }
    QString partialFolder(const SemVer& v) const { return versionFolder(v) + QStringLiteral(".partial"); }
    QString runningFolder() const { return m_runningFolder; } // the release the process runs from
    QString executableName() const { return m_executableName; }

    // The release `current` names right now (re-read each time), or nothing when the link is
    // missing or doesn't name a version folder.
    std::optional<SemVer> currentVersion() const;
    std::optional<SemVer> previousVersion() const;
    // <root>/current/bin/<executable>: the path that starts whatever release is current.
    QString stableExecutable() const;

    // Points `current` at versions/<to> and `previous` at what `current` named before, each by
    // renaming a fresh link over the old one. An empty string when done, else the system's words.
    QString makeCurrent(const SemVer& to) const;
    // Swaps `current` and `previous`. Empty when done, else why not.
    QString rollBack() const;
    // Removes release folders other than the current, the previous and the running one, and
    // stale ".partial" folders of interrupted installs. Failures are only logged.
    void prune() const;

    // Maps a path inside a release folder to the same path under <root>/current, so a path
    // written into another program's configuration survives the next update. Other paths are
    // returned as they are.
    static QString stablePath(const QString& path);

private:
    std::optional<SemVer> linkVersion(const QString& name) const;

    InstallKind m_kind = InstallKind::unmanaged;
    QString m_root;
    QString m_runningFolder;
    QString m_executableName;
};

} // namespace corvantis
