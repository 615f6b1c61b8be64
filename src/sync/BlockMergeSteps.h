#pragma once

#include "sync/BlockMerge.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

// The steps of the block merge, for the document merges that work between them: the done-log
// merge restores day headings and moves loose blocks between ordering and rendering, and every
// document merge hashes its blocks once and keys its sides before settling.
namespace corvantis::BlockMerge {

namespace detail {

// The keys of one merge as small numbers: every key of the three sides is looked up once,
// and settling, ordering and the gaps then index plain vectors.
struct KeyIds {
    QHash<QString, int> idOf;
    std::vector<int> base, local, server;         // the id of each side's block
    std::vector<qsizetype> baseAt, localAt, serverAt; // by id: the block's index, or -1
    KeyIds(const Parsed& base, const Parsed& local, const Parsed& server);
    KeyIds() = default;
};

struct Settled {
    std::vector<Block> blocks; // in output order
    std::vector<int> ids;      // the key id of each output block
    int overridden = 0;
    std::vector<MergeOverride> overrides;
    KeyIds keys;
    // Settled by taking from the local cut, whose storage then holds the order: each local
    // block's trailing lines, by local index, and the local blocks that did not survive, whole
    // and in local order. Empty otherwise.
    std::vector<QStringList> localTrailing;
    std::vector<Block> droppedLocal;
};
// Comparison texts without building them: a hash per block over its text's lines, and an
// equality that walks the lines of two blocks. Re-keying leaves both valid, so a merge hashes
// each block once.
size_t textHash(const Block& block);
bool sameText(const Block& a, const Block& b);
std::vector<size_t> textHashes(const Parsed& p);
struct Texts {
    std::vector<size_t> base, local, server;
};
Settled settleAndOrder(const Parsed& base, const Parsed& local, const Parsed& server,
                       bool completion, const Placer& placeOrphan, const Texts* texts = nullptr);
// The same, moving each settled block out of its side's cut instead of copying it: afterwards
// a taken server block keeps only its trailing lines and epoch (what fitGaps reads); one that
// did not survive, and every base block, stays whole. The local cut's blocks are used up: its
// storage becomes the settled order, and what is still read of them is in the result
// (localTrailing, droppedLocal).
Settled settleAndOrderTaking(const Parsed& base, Parsed& local, Parsed& server, bool completion,
                             const Placer& placeOrphan, const Texts* texts);
// Whether two blocks hold the same lines, trailing lines included, verbatim.
bool rawEqual(const Block& a, const Block& b);
// Blank lines between blocks belong to the block above them. When the block after one in the
// output is its successor on one side only, its closing blank lines are taken from that side,
// so a block inserted after another does not bring a second separator.
void fitGaps(Settled& settled, const Parsed& local, const Parsed& server);

// Whether the block with key id `id` is followed by the one with `next` (-1: the end) on the
// side whose key ids are `sideIds` and whose block index by id is `at` (-1: not on that side).
template <typename Id, typename Index>
bool followedBy(const std::vector<Id>& sideIds, const std::vector<Index>& at, Id id, Id next)
{
    const Index i = at[size_t(id)];
    if (i < 0)
        return false;
    const size_t after = size_t(i) + 1;
    return after == sideIds.size() ? next < 0 : sideIds[after] == next;
}
// Puts runs of server-only blocks into an order of `kept` elements: each run of `after` right
// after the element at its place, `orphans` before the element at `orphanAt` (at the end when
// -1). `resize(total)` makes room for all of them behind the kept ones, which are then moved
// back from the end (`move(to, from)`) and the runs' items stored between them (`put(to, item)`):
// each element is written once, in place; a second vector of every block would be written once
// more, and at a large log's size its fresh pages cost more than the moves.
template <typename Run, typename Resize, typename Move, typename Put>
void insertRuns(size_t kept, std::unordered_map<qsizetype, Run>& after, Run& orphans, qsizetype orphanAt,
                Resize resize, Move move, Put put)
{
    size_t total = kept + orphans.size();
    for (const auto& [at, r] : after)
        total += r.size();
    if (total == kept)
        return;
    resize(total);
    size_t w = total;
    auto putRun = [&](Run& r) {
        for (auto it = r.rbegin(); it != r.rend(); ++it)
            put(--w, *it);
    };
    if (orphanAt < 0)
        putRun(orphans);
    for (size_t p = kept; p-- > 0;) {
        if (const auto a = after.find(qsizetype(p)); a != after.end())
            putRun(a->second);
        if (--w != p)
            move(w, p);
        if (orphanAt == qsizetype(p))
            putRun(orphans);
    }
}
// The lines joined with `lineBreak`: "\r\n" for documents whose lines lost their break's CR
// (DocLines::dropBreakCrs).
QString render(const QStringList& preamble, const std::vector<Block>& blocks, QStringView lineBreak = u"\n");
// The merged preamble; a conflicting change of both sides is counted and listed in `r`.
QStringList preambleInto(Result& r, const Parsed& base, const Parsed& local, const Parsed& server);
// What a task block says apart from its completion: no done or finished stamp, and the
// checkbox read as open. Two versions that agree here differ only in being ticked.
QString completionFree(const Block& block);
// The first line of a block, without its CR, trimmed: how a set-aside version is named.
QString headOf(const Block& block);

} // namespace detail

} // namespace corvantis::BlockMerge
