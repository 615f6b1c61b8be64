#pragma once

#include "support/AgentsPrinters.h"
#include "sync/BlockMerge.h"

#include <QString>
#include <QStringList>
#include <random>
#include <vector>

// Seeded documents for the merge tests: todos.md, done.md and memory.md built from blocks,
// and pairs of edits that touch disjoint blocks with an unchanged block between any two of
// them, so a line merger (git merge-file) can judge the result too.
namespace corvantis::test {

// Lines joined with "\n", and a final line break.
inline QString doc(const QStringList& lines)
{
    return lines.join(u'\n') + u'\n';
}

// The keys of blocks, in order.
inline QStringList keysOf(const std::vector<BlockMerge::Block>& blocks)
{
    QStringList keys;
    for (const BlockMerge::Block& b : blocks)
        keys << b.key;
    return keys;
}

enum class DocKind { todos, done, memory };

struct GenBlock {
    QStringList lines;
    bool dayHeading = false; // done.md: a "## " heading (never edited, never deleted)
    bool entry = false;      // done.md: a "- [x] " entry (entries may be added after it)
};

struct GenDoc {
    QStringList preamble;
    std::vector<GenBlock> blocks;

    QString text() const
    {
        QStringList all = preamble;
        for (const GenBlock& b : blocks)
            all += b.lines;
        return all.join(u'\n') + u'\n';
    }
};

struct Triple {
    QString base, local, server;
};

class Generator {
public:
    Generator(DocKind kind, unsigned seed) : m_kind(kind), m_rng(seed) {}

    GenDoc document(int blocks);
    // Edits of base for local and server on disjoint blocks, separated by unchanged blocks.
    Triple triple(int blocks);
    // Edits of base for both sides anywhere, overlapping, with moves and repeated titles.
    Triple roughTriple(int blocks);

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return pick(100) < percent; }

private:
    QString freshTitle();
    GenBlock task(bool allowDone);
    GenBlock entry();
    GenBlock section();
    GenBlock edited(const GenBlock& b);
    std::vector<GenBlock> inserted();
    QString roughSide(const GenDoc& base);

    DocKind m_kind;
    std::mt19937 m_rng;
    int m_next = 0;
    int m_day = 0;
};

} // namespace corvantis::test
