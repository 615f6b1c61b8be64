#pragma once

#include "ledger/Schema.h"
#include "sync/BlockIdentity.h"
#include "sync/BlockMerge.h"
#include "sync/IdentityManifest.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace corvantis {

// What the sync engine needs of the vault's owner. The engine never writes a document itself:
// every arrival goes through `adoptRemote`, which writes only while the file still holds the
// text the engine based its decision on, and every block-identity question is answered only
// while the index mirrors exactly the text in question. StoreSyncBridge is the app's; tests
// may stand in their own.
class SyncStore {
public:
    virtual ~SyncStore() = default;

    // False once the vault's owner is gone; everything else then answers nothing.
    virtual bool alive() const = 0;
    // The vault folder; empty when gone.
    virtual QString vaultRoot() const = 0;
    // A vault chosen for one run (CORVANTIS_VAULT), never synced.
    virtual bool scratch() const = 0;

    // Replaces the document with `text` when the file still holds `expecting` (a missing file
    // holds the empty text) and, with blocks, when `text` renders back into them; true when
    // the document now holds `text`. A refusal writes nothing and tells the person once.
    virtual bool adoptRemote(const QString& name, const QString& text, const QString& expecting,
                             const std::optional<std::vector<BlockMerge::Block>>& blocks) = 0;
    // True when block aliases of another account were dropped; none without an index.
    virtual std::optional<bool> bindSyncIdentity(const QString& userId) = 0;
    virtual std::optional<IdentityManifest::File> identityFile(const QString& name, const QString& text, qint64 rev) = 0;
    virtual std::optional<QStringList> acceptIdentity(const QString& name, const QString& text,
                                                      const IdentityManifest::File& remote, qint64 rev) = 0;
    virtual std::optional<QStringList> acceptMergedIdentity(const QString& name, const BlockMerge::Result& result) = 0;
    virtual std::optional<BlockIdentity> identityForMerge(const QString& name, const QString& local,
                                                          const QString& server, const IdentityManifest::File& remote,
                                                          qint64 rev, const std::optional<QStringList>& baseIDs) = 0;

    // Commits the vault now (returns once the commit ran); nothing when commits are off.
    virtual void commitNow(const QString& message) = 0;
    virtual void setNotice(const QString& notice) = 0;
    // Raises one of the index's counters by `by`; nothing without an index.
    virtual void bump(MetaKey key, qint64 by = 1) = 0;
    virtual int clearStarterPlaceholders() = 0;
};

} // namespace corvantis
