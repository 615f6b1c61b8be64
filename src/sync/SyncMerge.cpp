/*
 * Picks the merge for a document by its name and reports whether the result passed verification.
 * threeWay() checks what it produced, while baseless() marks its result verified without a check.
 */
#include "sync/SyncMerge.h"

#include "sync/DocSync.h"
#include "sync/DoneMerge.h"
#include "sync/MemoryMerge.h"
#include "sync/TodoMerge.h"

namespace corvantis::SyncMerge {

Outcome threeWay(const QString& name, const QString& base, const QString& local,
                 const QString& server, const std::optional<BlockIdentity>& ids)
{
    Outcome o;
    // `ids` matter only to the two block-based documents; the other branches ignore them.
    if (name == u"todos.md")
        o.result = TodoMerge::threeWay(base, local, server, ids);
    else if (name == u"done.md")
        o.result = DoneMerge::threeWay(base, local, server, ids);
    else if (name == u"memory.md")
        o.result = MemoryMerge::threeWay(base, local, server);
    else
        o.result = DocSync::merge(name, local, server, base);
    o.verified = DocSync::verifies(name, o.result);
    return o;
}

Outcome baseless(const QString& name, const QString& local, const QString& server,
                 const QString& base)
{
    return {DocSync::merge(name, local, server, base), true};
}

} // namespace corvantis::SyncMerge
