#pragma once

#include <QHashFunctions> // StoreMode.h hashes through it

#include "vault/StoreMode.h"

#include <QString>
#include <optional>

namespace corvantis::StoreLocation {

// The folder that holds every vault's index folder: CORVANTIS_LEDGER when set and not empty;
// in scratch mode a per-user folder ($XDG_RUNTIME_DIR/corvantis-index, else
// <temp>/corvantis-index-<uid>), never a folder other users can write; otherwise
// <app data>/Corvantis/vaults. Creates nothing.
QString rootDirectory(StoreMode mode);
QString rootDirectory(StoreMode mode, const std::optional<QString>& override);

// The vault's index folder, created (0700) with its vault-path.txt marker. Never fails:
// problems while preparing are ignored and the path is returned anyway.
QString directory(const QString& vaultPath, StoreMode mode);

QString canonicalRoot(const QString& vaultPath);
QString digest(const QString& vaultPath);

// Removes the index folders of vaults that are gone and whose database was last touched more
// than 30 days ago. Never touches the keeper's folder.
void reapOrphans(const QString& keeping, StoreMode mode);
void reapOrphans(const QString& keeping, StoreMode mode, const std::optional<QString>& override);

// Removes a folder and everything in it without following symbolic links: a link in the
// tree (or in its place) is removed, never what it points at.
void removeTree(const QString& path);

} // namespace corvantis::StoreLocation
