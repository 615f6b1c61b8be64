/*
 * Tries the three-way merge until a scope has used up its refusals, then takes the base-less union
 * without trying again.
 */
#include "sync/MergeSafety.h"

#include "sync/SyncMerge.h"

namespace corvantis {

MergeSafety::Prepared MergeSafety::prepare(const QString& name, const QString& scope,
                                           const QString& base, const QString& local,
                                           const QString& server,
                                           const std::optional<BlockIdentity>& ids)
{
    if (fallback.contains(scope))
        return {SyncMerge::baseless(name, local, server, base).result, false, false};
    SyncMerge::Outcome merged = SyncMerge::threeWay(name, base, local, server, ids);
    if (merged.verified) {
        // Refusals must be consecutive: two, then a verified merge, then another leaves the count
        // at 1.
        refusals.insert(scope, 0);
        return {std::move(merged.result), false, false};
    }
    const int n = refusals.value(scope, 0) + 1;
    refusals.insert(scope, n);
    if (n < 3)
        return {std::nullopt, true, false};
    // Later calls return at the top with both flags false, so `fellBack` is reported once per
    // scope.
    fallback.insert(scope);
    return {SyncMerge::baseless(name, local, server, base).result, true, true};
}

} // namespace corvantis
