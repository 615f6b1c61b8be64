/*
 * Turns ledger rows into the text they stand for, and checks a given text against them. Building
 * and checking walk the same filtered, stably sorted list, so they agree on order and on one
 * newline between rows. That list points into the caller's vector, which must outlive it and not
 * reallocate.
 */
#include "ledger/Mirror.h"

#include <algorithm>

namespace corvantis::Mirror {

std::vector<const BlockRow*> liveInOrder(const std::vector<BlockRow>& rows)
{
    std::vector<const BlockRow*> live;
    live.reserve(rows.size());
    for (const BlockRow& r : rows)
        if (!r.deletedHLC())
            live.push_back(&r);
    std::stable_sort(live.begin(), live.end(),
                     [](const BlockRow* a, const BlockRow* b) { return a->ordinal < b->ordinal; });
    return live;
}

bool renders(const std::vector<BlockRow>& rows, QStringView text)
{
    const std::vector<const BlockRow*> live = liveInOrder(rows);
    qsizetype at = 0;
    for (size_t i = 0; i < live.size(); ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != u'\n')
                return false;
            ++at;
        }
        const QString& raw = live[i]->raw;
        // Comparing the lengths first keeps the slice inside the text.
        if (text.size() - at < raw.size() || text.mid(at, raw.size()) != QStringView(raw))
            return false;
        at += raw.size();
    }
    // Text left over is a mismatch: rows "a" and "b" match "a\nb" but not "a\nb\n".
    return at == text.size();
}

QString render(const std::vector<BlockRow>& rows)
{
    const std::vector<const BlockRow*> live = liveInOrder(rows);
    qsizetype size = 0;
    for (const BlockRow* r : live)
        size += r->raw.size() + 1;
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
