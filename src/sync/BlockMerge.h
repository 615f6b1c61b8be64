#pragma once

#include "sync/MergeOverride.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

// The three-way merge of a vault document cut into blocks: each block is settled on its own by
// key (a task with its notes, a done-log day, entry or marker, a memory section), then the
// survivors are put in order, local order first. The cutters live beside each document's merge
// (TodoMerge, DoneMerge, MemoryMerge) and all of them cut with the block ledger's cutter, so a
// block here is the same block the index stores and the identity manifests describe.
namespace corvantis::BlockMerge {

struct Block {
    QString key;        // unique within one cut document
    QStringList lines;  // the block's own lines, verbatim (a CR before a cut LF stays on its line)
    QStringList trailing; // lines that travel with it: blank lines, loose text
    std::optional<QString> context; // a done-log block's day heading; none for other documents
    qint64 epoch = 0;   // state epoch from the identity data; the newer completion state wins

    // The comparison form: blank lines and trailing spaces, tabs and CRs never count as a
    // change. It is the ledger's normalised block text, so manifests and index rows agree.
    QString text() const;
    // 2 for a done task line, 1 for an open one, 0 for anything else (proposals included).
    int state() const;
    // The lines followed by the trailing lines, joined with "\n", verbatim.
    QString raw() const;

    friend bool operator==(const Block&, const Block&) = default;
};

struct Parsed {
    QStringList preamble; // the lines before the first block, verbatim
    std::vector<Block> blocks;
    friend bool operator==(const Parsed&, const Parsed&) = default;
};

struct Result {
    QString text;
    // Places where a local edit lost to the other side's version. Before local text with such
    // a loss is replaced, the vault is committed so nothing is lost for good.
    int overridden = 0;
    // The merged blocks in output order; none for merges that give no block list.
    std::optional<std::vector<Block>> blocks;
    // Every version the merge set aside, on either side, so the person can be told.
    std::vector<MergeOverride> overrides;

    int setAside(MergeOverride::Side side) const;
    friend bool operator==(const Result&, const Result&) = default;
};

// Where an orphan goes (a block that survived only through the server and has no surviving
// server block before it): an index into the merged blocks so far, or none for the end.
using Placer = std::function<std::optional<qsizetype>(const Block& orphan,
                                                      const std::vector<Block>& merged)>;

Result threeWay(const Parsed& base, const Parsed& local, const Parsed& server, bool completion,
                const Placer& placeOrphan = {});

struct Contest {
    Block winner;
    int count = 0;          // 1 when a plain conflict went to the server
    bool serverWon = false;
    bool byCompletion = false; // settled by epoch or completion state
    friend bool operator==(const Contest&, const Contest&) = default;
};
// Settles one block changed on both sides: `local` against `server`.
Contest contest(const Block& local, const Block& server, bool completion);

std::pair<QStringList, int> mergePreamble(const QStringList& base, const QStringList& local,
                                          const QStringList& server);

// A line without its trailing spaces and tabs, and without the CR of a CR LF break.
QString trimTrailing(QStringView line);

// The completion stamp of a task block: the value of its first "done:" piece.
std::optional<QString> stamp(const Block& block);
// The block's text with the "done" and "finished" tokens gone from its first line.
QString unstamped(const Block& block);

// The steps of threeWay, for the done-log merge, which restores day headings and moves
// loose blocks between ordering and rendering.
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
// Whether two blocks hold the same lines, trailing lines included, verbatim.
bool rawEqual(const Block& a, const Block& b);
// Blank lines between blocks belong to the block above them. When the block after one in the
// output is its successor on one side only, its closing blank lines are taken from that side,
// so a block inserted after another does not bring a second separator.
void fitGaps(Settled& settled, const Parsed& local, const Parsed& server);
QString render(const QStringList& preamble, const std::vector<Block>& blocks);
// The merged preamble; a conflicting change of both sides is counted and listed in `r`.
QStringList preambleInto(Result& r, const Parsed& base, const Parsed& local, const Parsed& server);
// What a task block says apart from its completion: no done or finished stamp, and the
// checkbox read as open. Two versions that agree here differ only in being ticked.
QString completionFree(const Block& block);
// The first line of a block, without its CR, trimmed: how a set-aside version is named.
QString headOf(const Block& block);

} // namespace detail

} // namespace corvantis::BlockMerge
