#include "ledger/Mirror.h"

#include <algorithm>

namespace corvantis::Mirror {

QString render(const std::vector<BlockRow>& rows)
{
    std::vector<const BlockRow*> live;
    live.reserve(rows.size());
    qsizetype size = 0;
    for (const BlockRow& r : rows)
        if (!r.deletedHLC) {
            live.push_back(&r);
            size += r.raw.size() + 1;
        }
    std::stable_sort(live.begin(), live.end(),
                     [](const BlockRow* a, const BlockRow* b) { return a->ordinal < b->ordinal; });
    QString out;
    out.reserve(size);
    for (size_t i = 0; i < live.size(); ++i) {
        if (i > 0)
            out.append(u'\n');
        out.append(live[i]->raw);
    }
    return out;
}

} // namespace corvantis::Mirror
