/*
 * Re-keys copies of a merge's three cuts so that blocks match by stable id instead of by title.
 * The id lists are checked first, then each side's content keys are mapped to its ids, and the
 * base borrows ids through that map when it has none of its own.
 */
#include "sync/BlockIdentity.h"

#include "sync/MergeText.h"

#include <QHash>

namespace corvantis {

namespace {

// Needs one id per block; if a key repeats, the last block's id stays.
QHash<QString, QString> idsByKey(const BlockMerge::Parsed& side, const QStringList& ids)
{
    QHash<QString, QString> out;
    out.reserve(qsizetype(side.blocks.size()));
    for (size_t i = 0; i < side.blocks.size(); ++i)
        out.insert(side.blocks[i].key, ids[qsizetype(i)]);
    return out;
}

QString idKey(const QString& id)
{
    return QStringLiteral("id:") + id;
}

} // namespace

std::optional<BlockIdentity::Sides> BlockIdentity::applying(const BlockMerge::Parsed& base,
                                                            const BlockMerge::Parsed& local,
                                                            const BlockMerge::Parsed& server) const
{
    // The loops below index the id lists by block position, so a shorter list would be read past
    // its end.
    if (localIDs.size() != qsizetype(local.blocks.size())
        || serverIDs.size() != qsizetype(server.blocks.size())
        || (baseIDs && baseIDs->size() != qsizetype(base.blocks.size())))
        return std::nullopt;
    // A repeated id would give two blocks one key, and the merge keeps one position per key and
    // side.
    if (MergeText::hasRepeats(localIDs) || MergeText::hasRepeats(serverIDs) || (baseIDs && MergeText::hasRepeats(*baseIDs)))
        return std::nullopt;

    const QHash<QString, QString> localByKey = idsByKey(local, localIDs);
    const QHash<QString, QString> serverByKey = idsByKey(server, serverIDs);
    Sides out{base, local, server};
    for (size_t i = 0; i < out.base.blocks.size(); ++i) {
        BlockMerge::Block& b = out.base.blocks[i];
        if (baseIDs) {
            b.key = idKey((*baseIDs)[qsizetype(i)]);
        } else if (const auto l = localByKey.constFind(b.key); l != localByKey.cend()) {
            // Local is asked first: base key "Call##0" held there under id "a7" becomes "id:a7",
            // even if the server's differs.
            b.key = idKey(l.value());
        } else if (const auto s = serverByKey.constFind(b.key); s != serverByKey.cend()) {
            b.key = idKey(s.value());
        }
        // No id found: the base block keeps its content key and matches nothing.
    }
    for (size_t i = 0; i < out.local.blocks.size(); ++i) {
        out.local.blocks[i].key = idKey(localIDs[qsizetype(i)]);
        // Epoch lists may be shorter; blocks beyond them keep their epoch.
        if (i < localEpochs.size())
            out.local.blocks[i].epoch = localEpochs[i];
    }
    for (size_t i = 0; i < out.server.blocks.size(); ++i) {
        out.server.blocks[i].key = idKey(serverIDs[qsizetype(i)]);
        if (i < serverEpochs.size())
            out.server.blocks[i].epoch = serverEpochs[i];
    }
    return out;
}

} // namespace corvantis
