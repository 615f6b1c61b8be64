/*
 * Detects a document being pushed over and over with the same text although each push is accepted.
 */
#include "sync/SyncPushGuard.h"

#include "util/DocSyncHash.h"

namespace corvantis {

bool SyncPushGuard::accepted(const QString& scope, const QString& content, qint64 rev)
{
    const QString h = DocSync::hash(content);
    const auto last = successes.constFind(scope);
    // The same text accepted at revisions 5, 6, 7 and 8 counts 0, 1, 2, 3, so the fourth trips the
    // stop. Different text or a revision that did not rise starts again at 0.
    const int repeats = last != successes.cend() && last->hash == h && last->rev < rev ? last->repeats + 1 : 0;
    successes.insert(scope, {h, rev, repeats});
    if (repeats < 3)
        return false;
    // Returns true once per scope, so the caller reports the stop a single time.
    if (stopped.contains(scope))
        return false;
    stopped.insert(scope);
    return true;
}

} // namespace corvantis
