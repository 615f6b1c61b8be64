#pragma once

#include <QString>
#include <memory>

namespace corvantis {

namespace SharedFile {
class Lock;
}

// An advisory lock over one vault's documents, shared by every process that rewrites them
// (the app and any number of agent servers). A read-modify-write held under it cannot
// overwrite a concurrent edit. The lock file lives in the per-user state folder, never in the
// vault, so it is neither synced nor committed.
class VaultLock {
public:
    // Waits for the lock (at most `waitMs`; after that the holder is taken to be stuck and the
    // work goes ahead unlocked rather than hanging its caller).
    explicit VaultLock(const QString& vaultDir, int waitMs = 10000);
    ~VaultLock();
    VaultLock(const VaultLock&) = delete;
    VaultLock& operator=(const VaultLock&) = delete;

    bool held() const;

    // $XDG_STATE_HOME (else ~/.local/state) + "/corvantis/locks/<hash of the vault path>.lock".
    static QString lockPath(const QString& vaultDir);

private:
    std::unique_ptr<SharedFile::Lock> m_lock;
};

} // namespace corvantis
