#pragma once

#include "ledger/Blockify.h"
#include "support/FuzzInput.h"
#include "util/Text.h"
#include "vault/DoneLog.h"
#include "vault/TodoParser.h"

#include <QMap>

// The agreement the index relies on: the ledger cuts a document into blocks at "\n" with its
// own head and note rules, the readers split it into lines and find tasks and entries; on any
// text the app writes, both must see the same tasks with the same note lines.
namespace corvantis::fuzz {

// Where each head stands and how many note lines the ledger gave it.
inline QMap<qsizetype, qsizetype> ledgerTaskHeads(const QStringList& blockLines)
{
    QMap<qsizetype, qsizetype> heads;
    for (const RawBlock& b : Blockify::blocks(blockLines, FileKind::todos))
        if (b.kind == BlockKind::task)
            heads.insert(b.headLineIndex, b.lines.size() - 1);
    return heads;
}

inline QMap<qsizetype, qsizetype> readerTaskHeads(const QStringList& lines)
{
    QMap<qsizetype, qsizetype> heads;
    for (const TodoItem& t : TodoParser::parseAll(lines) + TodoParser::proposals(lines))
        heads.insert(t.lineIndex, t.notes.size());
    return heads;
}

// A text the app writes is lines joined with "\n", none of them holding a line break.
inline void checkTodosCutAgrees(const QStringList& lines)
{
    const QString written = Text::joinLines(lines);
    const QStringList blockLines = Blockify::lines(written);
    FUZZ_CHECK_MSG(blockLines == lines, shown(lines));
    const auto ledger = ledgerTaskHeads(blockLines);
    const auto reader = readerTaskHeads(lines);
    FUZZ_CHECK_MSG(ledger == reader, shown(lines));
}

// done.md: every entry the log reader finds heads a block of its own in the ledger, and every
// entry block under a day heading is an entry the reader finds.
inline void checkDoneCutAgrees(const QStringList& lines)
{
    const QString written = Text::joinLines(lines);
    const QStringList blockLines = Blockify::lines(written);
    qsizetype ledgerEntries = 0;
    bool underDay = false;
    for (const RawBlock& b : Blockify::blocks(blockLines, FileKind::done)) {
        if (b.kind == BlockKind::doneDay)
            underDay = true;
        if (b.kind == BlockKind::doneEntry && underDay)
            ++ledgerEntries;
    }
    qsizetype readerEntries = 0;
    for (const DoneDay& d : DoneLogParser::parse(written))
        readerEntries += d.entries.size();
    FUZZ_CHECK_MSG(ledgerEntries == readerEntries, shown(lines));
}

} // namespace corvantis::fuzz
