#pragma once

#include "ledger/Blockify.h"

#include <QString>
#include <QStringList>

// A document as the merges handle it: its lines (cut at "\n" as the block ledger cuts them, a
// CR before the LF staying on its line) and whether it ends with a line break. The final break
// is held apart while merging: as the last block's trailing empty line it would travel with
// that block, and a block deleted or appended at the end would leave a blank line behind or
// lose the document's last line break.
namespace corvantis::DocLines {

struct Split {
    QStringList lines;
    bool finalBreak = false;
};

inline Split split(const QString& text)
{
    Split s;
    s.finalBreak = text.endsWith(u'\n');
    s.lines = Blockify::lines(s.finalBreak ? text.chopped(1) : text);
    return s;
}

inline QString join(const QStringList& lines, bool finalBreak)
{
    QString out = lines.join(u'\n');
    if (finalBreak)
        out.append(u'\n');
    return out;
}

// An empty line as the document writes it: with a CR when its lines end in CR LF, so a line a
// merge adds never mixes line breaks into the text.
inline QString emptyLine(const QStringList& lines)
{
    return !lines.isEmpty() && lines.front().endsWith(u'\r') ? QStringLiteral("\r") : QString();
}

// The final break of a merge: a side that changed it decides, the server's change first.
inline bool mergeFinalBreak(bool base, bool local, bool server)
{
    return local == base ? server : local;
}

} // namespace corvantis::DocLines
