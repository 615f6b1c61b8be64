#pragma once

#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvantis {

// Moves a vault that lived in a cloud-synced folder, once, into a real local vault folder:
// file by file, the newer copy winning, a replaced copy put aside in ".before-migration", the
// git history carried across. Marked done in the defaults so it only runs again while
// something was left behind.
namespace VaultMigration {

struct Source {
    enum class Kind { symlinkedContainer, container };
    Kind kind = Kind::container;
    QString path;
    friend bool operator==(const Source&, const Source&) = default;
};

struct Outcome {
    QStringList copied;
    QStringList kept;
    QStringList stashed;
    QStringList skipped;
    QStringList failed;
    QStringList log;

    // The line shown to the user; nothing when nothing was brought or is still waiting.
    std::optional<QString> notice() const;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

inline const QString migratedKey = QStringLiteral("schedulerFolderMigrated");
inline const QString stashFolder = QStringLiteral(".before-migration");
inline const QString gitIncoming = QStringLiteral(".git.incoming");
const QStringList& markerFiles();

// The cloud container folder that held the vault, under `home`.
QString containerFolder(const QString& home);

std::optional<Outcome> runIfNeeded(const QString& schedulerDir, bool isOverride, QSettings& defaults,
                                   const QString& home, const QDateTime& now);
std::optional<Source> cloudSource(const QString& schedulerDir, const QString& home);
Outcome migrate(const QString& source, const QString& destination, const QString& stash,
                const QDateTime& now);

} // namespace VaultMigration

} // namespace corvantis
