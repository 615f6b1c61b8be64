/*
 * Puts synced text into the vault files and keeps the ledger's block ids in step with it. An
 * arrival is compared with the disk under the vault lock, written, then folded into the ledger.
 * The identity methods share one gate, identityRows(), which yields rows only while disk, given
 * text and ledger agree; they turn those rows into a manifest entry, record another side's ids as
 * aliases, or pair local blocks with server blocks for a merge. A destroyed store or an absent
 * ledger gives an empty answer instead of a failure.
 */
#include "sync/StoreSyncBridge.h"

#include "ledger/Blockify.h"
#include "ledger/Mirror.h"
#include "store/ScheduleStore.h"
#include "store/VaultFiles.h"
#include "vault/VaultFolder.h"
#include "sync/DocSync.h"
#include "sync/DoneMerge.h"
#include "sync/IdentityMatcher.h"
#include "sync/SyncLog.h"
#include "sync/TodoMerge.h"
#include "util/Text.h"

#include <QSet>

namespace corvantis {

namespace {

// Names outside these two get none: adoptRemote() still writes such a document but leaves the
// ledger alone, and the identity methods answer none for it.
std::optional<FileKey> ledgerFile(const QString& name)
{
    if (name == QLatin1String("todos.md"))
        return FileKey::todos;
    if (name == QLatin1String("done.md"))
        return FileKey::done;
    return std::nullopt;
}

BlockMerge::Parsed cutFor(const QString& name, const QString& text)
{
    return name == QLatin1String("done.md") ? DoneMerge::cut(text) : TodoMerge::cut(text);
}

// Keeps the order of the blocks, because recordAliases() receives these texts beside lists of ids
// and epochs that are matched to them by position.
QStringList blockTexts(const std::vector<BlockMerge::Block>& blocks)
{
    QStringList texts;
    texts.reserve(qsizetype(blocks.size()));
    for (const auto& b : blocks)
        texts.append(b.text());
    return texts;
}

} // namespace

// Carries the file key along with its rows so a caller can go straight on to the ledger. Inside
// `rows`, the row at index i belongs to the id at index i.
struct StoreSyncBridge::Rows {
    FileKey file;
    Ledger::IdentityRows rows;
};

StoreSyncBridge::StoreSyncBridge(ScheduleStore& store)
    : m_store(&store)
{
}

QString StoreSyncBridge::arrivalNotice()
{
    return QStringLiteral("couldn't save what arrived from your other device — nothing was written, retry shortly");
}

bool StoreSyncBridge::alive() const
{
    return !m_store.isNull();
}

QString StoreSyncBridge::vaultRoot() const
{
    return m_store ? m_store->schedulerDir() : QString();
}

bool StoreSyncBridge::scratch() const
{
    return m_store && m_store->mode() == StoreMode::scratch;
}

// Every refusal is counted and shown, but the log gets one line per document name for the life of
// this bridge, so a retry that keeps failing does not fill it.
void StoreSyncBridge::refuse(const QString& name, const QString& line)
{
    bump(MetaKey::remoteRefused);
    if (!m_loggedRefusals.contains(name)) {
        m_loggedRefusals.insert(name);
        qCWarning(lcSync).noquote() << line;
    }
    setNotice(arrivalNotice());
}

// True means the new text is on disk; on false this method has not replaced the file. `expecting`
// is the text the caller worked from, and `blocks` is given only for a merge result, which is
// verified before the write.
bool StoreSyncBridge::adoptRemote(const QString& name, const QString& text, const QString& expecting,
                                  const std::optional<std::vector<BlockMerge::Block>>& blocks)
{
    if (!m_store)
        return false;
    ScheduleStore& store = *m_store;
    const QString path = store.schedulerDir() + u'/' + name;
    const auto file = ledgerFile(name);
    Ledger* ledger = store.ledger();
    if (ledger && file)
        ledger->registerFile(*file);
    // The compare and the replace under the vault lock, so an agent's write cannot land between.
    const auto held = store.writePath().hold();
    if (store.writePath().busy()) {
        setNotice(WritePath::busyNotice());
        return false;
    }
    const VaultFiles::Read read = VaultFiles::read(path);
    // A missing file counts as empty text, so a first arrival passes with an empty `expecting`. A
    // file that exists but gives no text must stop here, or it would be taken for empty and
    // overwritten.
    if (!read.text && VaultFolder::status(path) != VaultFolder::FileStatus::missing) {
        refuse(name, QStringLiteral("Corvantis sync: ") + name + QStringLiteral(" exists but couldn't be read under an arrival — nothing written"));
        return false;
    }
    const QString disk = read.text.value_or(QString());
    const QString key = name == QLatin1String("todos.md") ? QString() : name;
    // Someone edited the file after the caller read it. The arrival is dropped, yet the ledger and
    // the write path still learn the text now on disk, so the next attempt starts from it.
    if (disk != expecting) {
        refuse(name, QStringLiteral("Corvantis sync: ") + name + QStringLiteral(" changed under an arrival — nothing written"));
        if (file)
            store.writePath().foldImport(*file, disk);
        store.writePath().remember(key, disk);
        return false;
    }
    // The index sees the local text before the arrival replaces it.
    if (file)
        store.writePath().foldImport(*file, disk);
    BlockMerge::Result merged;
    merged.text = text;
    merged.blocks = blocks;
    // Plain server text comes without blocks and skips this check; a merge must prove that its
    // blocks and its text belong together before it may touch the file.
    if (blocks && !DocSync::verifies(name, merged)) {
        bump(MetaKey::mergeRefused);
        setNotice(QStringLiteral("couldn't merge ") + name + QStringLiteral(" safely — nothing was written, retry shortly"));
        return false;
    }
    QString error;
    if (!VaultFiles::write(path, text, &error)) {
        qCWarning(lcSync).noquote() << QStringLiteral("Corvantis sync: write failed for ") + name + QStringLiteral(": ") + error;
        setNotice(arrivalNotice());
        return false;
    }
    store.writePath().remember(key, text);
    // Folded only after the write succeeded, so the ledger does not take in text that never
    // reached the disk. The sync origin tells this change apart from the import of local text
    // above.
    if (ledger && file) {
        ledger->registerFile(*file);
        ledger->fold(*file, text, ledger->tick(), Op::Origin::sync, false);
    }
    return true;
}

// None means there was no ledger to bind. The sync cycle drops its agreements only on an explicit
// true, so none must not be turned into a bool.
std::optional<bool> StoreSyncBridge::bindSyncIdentity(const QString& userId)
{
    if (!m_store || !m_store->ledger())
        return std::nullopt;
    return m_store->ledger()->bindIdentity(userId);
}

// Folds the text into the ledger first, so even this lookup can change the ledger. Each later
// check then rules out a case in which ids would be attached to the wrong blocks.
std::optional<StoreSyncBridge::Rows> StoreSyncBridge::identityRows(const QString& name, const QString& text)
{
    if (!m_store)
        return std::nullopt;
    const auto onDisk = VaultFiles::text(m_store->schedulerDir() + u'/' + name);
    const auto file = ledgerFile(name);
    Ledger* ledger = m_store->ledger();
    if (!onDisk || *onDisk != text || !ledger || !file)
        return std::nullopt;
    ledger->registerFile(*file);
    const ImportReport report = ledger->fold(*file, text, ledger->tick(), Op::Origin::import, false);
    if (report.failed || ledger->degraded())
        return std::nullopt;
    // The ledger's live rows must render back to the same lines. If they do not, row positions
    // cannot be trusted to be block positions.
    if (Mirror::render(ledger->liveRows(*file)) != Text::splitLines(text).join(u'\n'))
        return std::nullopt;
    auto rows = ledger->identityRows(*file);
    // Ids must be unique: a, b, a gives a set of 2 against a list of 3, and the answer is none.
    if (!rows || QSet<QString>(rows->ids.begin(), rows->ids.end()).size() != rows->ids.size())
        return std::nullopt;
    return Rows{*file, std::move(*rows)};
}

// Builds the manifest entry from the ledger's rows: for each block its id and the first 8
// characters of its text's hash, in document order.
std::optional<IdentityManifest::File> StoreSyncBridge::identityFile(const QString& name, const QString& text, qint64 rev)
{
    const auto rows = identityRows(name, text);
    if (!rows)
        return std::nullopt;
    IdentityManifest::File f;
    f.path = name;
    f.docRev = rev;
    for (std::size_t i = 0; i < rows->rows.rows.size(); ++i) {
        const BlockRow& row = rows->rows.rows[i];
        f.ids.push_back({rows->rows.ids.at(qsizetype(i)), DocSync::hash(BlockText::text(row.raw)).left(8)});
        // Epochs are keyed by block position and zero is left out; the readers in this file take a
        // missing key as 0.
        if (row.stateEpoch > 0)
            f.epochs.insert(QString::number(i), row.stateEpoch);
    }
    // acceptIdentity() recomputes this hash from its own ids in the same way, so the separator and
    // the order must change in both places or not at all.
    f.idx = DocSync::hash(rows->rows.ids.join(u'\n'));
    return f;
}

// Takes over the manifest's ids for a text both sides hold, and returns them for storing with the
// merge base. None leaves the aliases unrecorded.
std::optional<QStringList> StoreSyncBridge::acceptIdentity(const QString& name, const QString& text,
                                                           const IdentityManifest::File& remote, qint64 rev,
                                                           const std::optional<QStringList>& agreed)
{
    if (!m_store || !m_store->ledger())
        return std::nullopt;
    const BlockMerge::Parsed cut = cutFor(name, text);
    // The manifest is tested against the blocks and the revision first, so a stale one does not
    // cause a ledger fold.
    const auto rows = remote.describes(cut.blocks, rev) ? identityRows(name, text) : std::nullopt;
    if (!rows) {
        bump(MetaKey::manifestSkew);
        return std::nullopt;
    }
    Ledger& ledger = *m_store->ledger();
    // A block that arrived with `text` has an id of this index only until the manifest names
    // it; the other device's name for it is no disagreement. One that already went by an
    // agreed id and is now named otherwise is.
    auto renamesAgreedBlock = [&] {
        // With no list of agreed ids there is nothing to excuse a difference, so it counts as a
        // rename.
        if (!agreed)
            return true;
        const QSet<QString> known(agreed->begin(), agreed->end());
        for (size_t i = 0; i < remote.ids.size() && i < size_t(rows->rows.ids.size()); ++i) {
            const QString& mine = rows->rows.ids.at(qsizetype(i));
            if (mine != remote.ids[i].id && known.contains(mine))
                return true;
        }
        return false;
    };
    // A split is counted and logged only; the manifest's ids are still recorded below, which is
    // what settles the disagreement.
    if (remote.idx && *remote.idx != DocSync::hash(rows->rows.ids.join(u'\n')) && ledger.hasAliases(rows->file)
        && renamesAgreedBlock()) {
        bump(MetaKey::identitySplit);
        qCInfo(lcSync).noquote() << QStringLiteral("Corvantis sync: repaired identity disagreement for ") + name
                                        + QStringLiteral(" against the server manifest");
    }
    QStringList ids;
    std::vector<qint64> observed;
    for (std::size_t i = 0; i < remote.ids.size(); ++i) {
        ids.append(remote.ids[i].id);
        const qint64 epoch = remote.epochs.value(QString::number(i), 0);
        observed.push_back(epoch);
        // One step behind is normal and not counted. With a local epoch of 3, an observed 4 passes
        // (3 + 1 is not below 4) while 5 counts as lag.
        if (i < rows->rows.rows.size() && rows->rows.rows[i].stateEpoch + 1 < epoch)
            bump(MetaKey::epochLag);
    }
    if (!ledger.recordAliases(rows->file, blockTexts(cut.blocks), ids, observed))
        return std::nullopt;
    return ids;
}

// The counterpart of acceptIdentity() for a merge result, whose blocks already carry the chosen
// ids and epochs.
std::optional<QStringList> StoreSyncBridge::acceptMergedIdentity(const QString& name, const BlockMerge::Result& result)
{
    if (!m_store || !m_store->ledger() || !ledgerFile(name) || !result.blocks || result.blocks->empty())
        return std::nullopt;
    QStringList ids;
    std::vector<qint64> observed;
    for (const auto& b : *result.blocks) {
        // One block without an id key voids the whole answer, since a partial list would shift the
        // positions. The key "id:abc" yields "abc".
        if (!b.key.startsWith(QLatin1String("id:")))
            return std::nullopt;
        ids.append(b.key.mid(3));
        observed.push_back(b.epoch);
    }
    const auto rows = identityRows(name, result.text);
    if (!rows)
        return std::nullopt;
    if (!m_store->ledger()->recordAliases(rows->file, blockTexts(*result.blocks), ids, observed))
        return std::nullopt;
    for (std::size_t i = 0; i < rows->rows.rows.size() && i < result.blocks->size(); ++i)
        if (rows->rows.rows[i].stateEpoch + 1 < (*result.blocks)[i].epoch)
            bump(MetaKey::epochLag);
    return ids;
}

// Gathers ids and epochs of both sides for an identity merge. None sends the caller on to merge
// without ids.
std::optional<BlockIdentity> StoreSyncBridge::identityForMerge(const QString& name, const QString& local,
                                                               const QString& server,
                                                               const IdentityManifest::File& remote, qint64 rev,
                                                               const std::optional<QStringList>& baseIDs)
{
    if (!m_store)
        return std::nullopt;
    const BlockMerge::Parsed localCut = cutFor(name, local);
    const BlockMerge::Parsed serverCut = cutFor(name, server);
    // Manifest ids are assigned to server blocks by position, so both the revision and the number
    // of blocks must fit.
    if (remote.docRev != rev || remote.ids.size() != serverCut.blocks.size()) {
        bump(MetaKey::manifestSkew);
        return std::nullopt;
    }
    const auto rows = identityRows(name, local);
    const auto match = rows && rows->rows.rows.size() == localCut.blocks.size()
                           ? IdentityMatcher::match(localCut.blocks, rows->rows.ids, serverCut.blocks, remote)
                           : std::nullopt;
    if (!match) {
        bump(MetaKey::manifestMiss);
        return std::nullopt;
    }
    // An ambiguous pairing gives up the identity merge, whereas missed blocks are merely counted
    // and the merge goes on.
    if (match->ambiguous > 0) {
        bump(MetaKey::matchAmbiguous, match->ambiguous);
        return std::nullopt;
    }
    if (match->missed > 0)
        bump(MetaKey::manifestMiss, match->missed);
    BlockIdentity identity;
    identity.localIDs = match->ids;
    for (const auto& e : remote.ids)
        identity.serverIDs.append(e.id);
    // Base ids are in the ledger's naming and must follow the local blocks to their matched names.
    // If base id "x" is the ledger's id at index 2, it becomes match->ids[2]; an id no longer in
    // the document stays as it is.
    if (baseIDs) {
        QStringList mapped;
        for (const QString& id : *baseIDs) {
            const qsizetype at = rows->rows.ids.indexOf(id);
            mapped.append(at >= 0 && at < match->ids.size() ? match->ids.at(at) : id);
        }
        identity.baseIDs = mapped;
    }
    for (const BlockRow& row : rows->rows.rows)
        identity.localEpochs.push_back(row.stateEpoch);
    for (std::size_t i = 0; i < remote.ids.size(); ++i)
        identity.serverEpochs.push_back(remote.epochs.value(QString::number(i), 0));
    return identity;
}

void StoreSyncBridge::commitNow(const QString& message)
{
    if (m_store)
        m_store->git().commitNow(message);
}

void StoreSyncBridge::setNotice(const QString& notice)
{
    if (m_store)
        m_store->setVaultNotice(notice);
}

void StoreSyncBridge::bump(MetaKey key, qint64 by)
{
    // Counters live in the ledger's metadata, so without a ledger the count is dropped.
    Ledger* ledger = m_store ? m_store->ledger() : nullptr;
    if (!ledger)
        return;
    ledger->setMeta(key, QString::number(ledger->count(key) + by));
}

int StoreSyncBridge::clearStarterPlaceholders()
{
    return m_store ? m_store->clearStarterPlaceholders() : 0;
}

} // namespace corvantis
