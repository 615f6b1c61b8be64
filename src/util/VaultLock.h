#pragma once

#include "util/TurnLock.h"

#include <QString>

namespace corvantis {

// An advisory lock over one vault's documents, shared by every process that rewrites them
// (the app and any number of agent servers). A read-modify-write held under it cannot
// overwrite a concurrent edit.
//
// The lock is taken on the vault folder itself, so it is one lock per vault whatever path or
// environment a writer reached it by (a linked home, "..", another state folder); nothing is
// written into the vault, so nothing is synced or committed.
class VaultLock {
public:
    static constexpr int defaultWaitMs = TurnLock::writerWaitMs;

    // Creates the vault folder when it is missing (the lock needs something to hold), then
    // waits for the lock, at most `waitMs`. A caller that did not get it must not write: the
    // holder is alive and in the middle of its own read-compare-replace.
    explicit VaultLock(const QString& vaultDir, int waitMs = defaultWaitMs);
    ~VaultLock();
    VaultLock(const VaultLock&) = delete;
    VaultLock& operator=(const VaultLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // Another writer kept the lock through the whole wait.
    bool busy() const { return m_busy; }

    // Where the lock is kept instead on a file system that cannot lock a folder (NFS without
    // local locks): a file in the per-user state folder named after the vault folder's device
    // and inode, so every spelling of the path still meets there. Empty while the folder
    // does not exist.
    static QString standInPath(const QString& vaultDir);
    // A file of the per-user state folder kept for one vault, met by every spelling of its
    // path as the stand-in is: "<state>/corvantis/<folder>/<device>-<inode><suffix>". Empty
    // while the vault folder does not exist.
    static QString keyedStatePath(const QString& vaultDir, QStringView folder, QStringView suffix);

private:
    int m_fd = -1;
    bool m_busy = false;
};

} // namespace corvantis
