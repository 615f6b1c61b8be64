#pragma once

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
    // Creates the vault folder when it is missing (the lock needs something to hold), then
    // waits for the lock (at most `waitMs`; after that the holder is taken to be stuck and the
    // work goes ahead unlocked rather than hanging its caller).
    explicit VaultLock(const QString& vaultDir, int waitMs = 10000);
    ~VaultLock();
    VaultLock(const VaultLock&) = delete;
    VaultLock& operator=(const VaultLock&) = delete;

    bool held() const { return m_fd >= 0; }

    // Where the lock is kept instead on a file system that cannot lock a folder (NFS without
    // local locks): a file in the per-user state folder named after the vault folder's device
    // and inode, so every spelling of the path still meets there. Empty while the folder
    // does not exist.
    static QString standInPath(const QString& vaultDir);

private:
    int m_fd = -1;
};

} // namespace corvantis
