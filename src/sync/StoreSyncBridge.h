#pragma once

#include "sync/SyncStore.h"

#include <QPointer>
#include <QSet>

namespace corvantis {

class ScheduleStore;

// The schedule store as the sync engine sees it: arrivals through the store's compare-and-swap
// under the vault lock, with the index told about both the text that was on disk and the text
// that replaced it, and block identities read from the index's aliases. Holds the store weakly.
class StoreSyncBridge : public SyncStore {
public:
    explicit StoreSyncBridge(ScheduleStore& store);

    bool alive() const override;
    QString vaultRoot() const override;
    bool scratch() const override;

    bool adoptRemote(const QString& name, const QString& text, const QString& expecting,
                     const std::optional<std::vector<BlockMerge::Block>>& blocks) override;
    std::optional<bool> bindSyncIdentity(const QString& userId) override;
    std::optional<IdentityManifest::File> identityFile(const QString& name, const QString& text, qint64 rev) override;
    std::optional<QStringList> acceptIdentity(const QString& name, const QString& text,
                                              const IdentityManifest::File& remote, qint64 rev) override;
    std::optional<QStringList> acceptMergedIdentity(const QString& name, const BlockMerge::Result& result) override;
    std::optional<BlockIdentity> identityForMerge(const QString& name, const QString& local, const QString& server,
                                                  const IdentityManifest::File& remote, qint64 rev,
                                                  const std::optional<QStringList>& baseIDs) override;

    void commitNow(const QString& message) override;
    void setNotice(const QString& notice) override;
    void bump(MetaKey key, qint64 by = 1) override;
    int clearStarterPlaceholders() override;

    static QString arrivalNotice();

private:
    struct Rows;
    // The document's identity rows, only while the index mirrors exactly `text`.
    std::optional<Rows> identityRows(const QString& name, const QString& text);
    void refuse(const QString& name, const QString& line);

    QPointer<ScheduleStore> m_store;
    QSet<QString> m_loggedRefusals;
};

} // namespace corvantis
