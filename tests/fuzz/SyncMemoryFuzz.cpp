// memory.md merged as the sync engine merges it: by section when the sections can be told
// apart, else the heavier version whole; either way every promise of a document merge holds and
// a version set aside is always listed.
#include "support/FuzzInput.h"
#include "support/MergeChecks.h"

#include "sync/MemoryMerge.h"
#include "sync/TodoMerge.h"
#include "util/Text.h"

using namespace corvantis;
using namespace corvantis::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const Triple t = Triple::read(in);

    const BlockMerge::Result r = checkThreeWay(
        [](const QString& b, const QString& l, const QString& s) { return MemoryMerge::threeWay(b, l, s); }, t);
    FUZZ_CHECK_MSG(!r.blocks.has_value(), t.shown());
    checkEditsKeptOrListed([](const QString& text) { return MemoryMerge::cut(text); }, t, r);

    // The heavier version is one side's text as it stands; the other, when it held an edit of
    // its own, is listed as set aside (a side emptied to blanks holds nothing to name).
    const BlockMerge::Result h = MemoryMerge::heavier(t.local, t.server, t.base);
    const QString detail = t.shown() + QStringLiteral("\nheavier ") + shown(h.text);
    FUZZ_CHECK_MSG(h.text == t.local || h.text == t.server, detail);
    const bool localKept = h.text == t.local;
    FUZZ_CHECK_MSG(localKept == (TodoMerge::weight(t.local) >= TodoMerge::weight(t.server)), detail);
    const QString& lighter = localKept ? t.server : t.local;
    const auto side = localKept ? MergeOverride::Side::server : MergeOverride::Side::local;
    if (lighter != h.text && lighter != t.base && !Text::trimmedBlockView(lighter).isEmpty())
        FUZZ_CHECK_MSG(h.setAside(side) > 0, detail);
    FUZZ_CHECK_MSG(h.overridden == h.setAside(MergeOverride::Side::local), detail);
    return 0;
}
