/*
 * Pairs blocks in three passes, from the surest evidence to the weakest: equal id, then equal
 * fingerprint, then equal key. The passes share `taken` and `paired`, so a block paired by one is
 * passed over by the later ones, and their order decides who gets a server block that two local
 * blocks could claim. Only the last two passes change a local id. The input is checked in full
 * before any pairing, so a refusal returns none and not a half-made match.
 */
#include "sync/IdentityMatcher.h"

#include "sync/MergeText.h"

namespace corvantis::IdentityMatcher {

namespace {

// Server positions by some text, in order, handed out first come first served.
class Queue {
public:
    void add(const QString& k, qsizetype j) { m_at[k].push_back(j); }
    // Each key has a cursor that only moves forward, which is enough because `taken` marks are
    // never cleared. With positions 0, 2 and 5 under a key and 0 taken by an earlier pass, the
    // calls give 2, then 5, then none.
    std::optional<qsizetype> take(const QString& k, const std::vector<char>& taken)
    {
        const auto it = m_at.find(k);
        if (it == m_at.end())
            return std::nullopt;
        size_t& next = m_next[k];
        while (next < it.value().size() && taken[size_t(it.value()[next])])
            ++next;
        if (next == it.value().size())
            return std::nullopt;
        return it.value()[next++];
    }

private:
    QHash<QString, std::vector<qsizetype>> m_at;
    QHash<QString, size_t> m_next;
};

} // namespace

std::optional<Match> match(const std::vector<BlockMerge::Block>& local, const QStringList& localIDs,
                           const std::vector<BlockMerge::Block>& server,
                           const IdentityManifest::File& remote)
{
    if (qsizetype(local.size()) != localIDs.size() || server.size() != remote.ids.size()
        || MergeText::hasRepeats(localIDs))
        return std::nullopt;
    QStringList remoteIDs;
    for (const auto& e : remote.ids)
        remoteIDs.append(e.id);
    if (MergeText::hasRepeats(remoteIDs))
        return std::nullopt;
    // The size check above makes `remote.ids[j]` valid here. One differing block refuses the whole
    // file, since an id may only go with the text it was published for.
    for (size_t j = 0; j < server.size(); ++j)
        if (remote.ids[j].hash != IdentityManifest::fingerprint(server[j]))
            return std::nullopt;

    Match m;
    m.ids = localIDs;
    std::vector<char> taken(server.size(), 0);
    std::vector<char> paired(local.size(), 0);
    auto pair = [&](size_t i, qsizetype j, bool adopt) {
        m.pairs.insert(qsizetype(i), j);
        taken[size_t(j)] = 1;
        paired[i] = 1;
        if (adopt)
            m.ids[qsizetype(i)] = remote.ids[size_t(j)].id;
    };

    QHash<QString, qsizetype> byId;
    for (size_t j = 0; j < remote.ids.size(); ++j)
        byId.insert(remote.ids[j].id, qsizetype(j));
    for (size_t i = 0; i < local.size(); ++i) {
        const auto it = byId.constFind(localIDs[qsizetype(i)]);
        if (it != byId.cend() && !taken[size_t(it.value())])
            pair(i, it.value(), false);
    }
    // Both queues list every server block, paired or not; take() skips those already paired.
    Queue byHash, byKey;
    for (size_t j = 0; j < server.size(); ++j) {
        byHash.add(remote.ids[j].hash, qsizetype(j));
        byKey.add(server[j].key, qsizetype(j));
    }
    for (size_t i = 0; i < local.size(); ++i)
        if (!paired[i])
            if (const auto j = byHash.take(IdentityManifest::fingerprint(local[i]), taken))
                pair(i, *j, true);
    for (size_t i = 0; i < local.size(); ++i)
        if (!paired[i])
            if (const auto j = byKey.take(local[i].key, taken))
                pair(i, *j, true);

    const qsizetype distinct = QSet<QString>(m.ids.begin(), m.ids.end()).size();
    if (distinct != m.ids.size()) {
        Match none;
        none.ids = localIDs;
        none.missed = qsizetype(local.size());
        none.ambiguous = m.ids.size() - distinct;
        return none;
    }
    m.missed = qsizetype(local.size()) - m.pairs.size();
    return m;
}

} // namespace corvantis::IdentityMatcher
