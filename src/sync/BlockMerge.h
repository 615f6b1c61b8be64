#pragma once

#include "sync/MergeOverride.h"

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


} // namespace corvantis::BlockMerge
