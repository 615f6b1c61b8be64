#pragma once

#include "ledger/Blockify.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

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

// The same, with lines that borrow the text's characters instead of copying them: a merge cuts
// three whole documents, and a copy of every line was most of its work. The text must outlive
// the lines; whatever a merge hands back owns its characters (see owned()).
inline QStringList borrowedLines(const QString& text, qsizetype end)
{
    QStringList lines;
    lines.reserve(std::count(text.utf16(), text.utf16() + end, u'\n') + 1);
    const QChar* data = text.constData();
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = text.indexOf(u'\n', start);
        if (nl < 0 || nl >= end) {
            lines.append(QString::fromRawData(data + start, end - start));
            return lines;
        }
        lines.append(QString::fromRawData(data + start, nl - start));
        start = nl + 1;
    }
}

inline Split borrow(const QString& text)
{
    Split s;
    s.finalBreak = text.endsWith(u'\n');
    s.lines = borrowedLines(text, s.finalBreak ? text.size() - 1 : text.size());
    return s;
}

// Lines that hold their own characters, for anything that outlives the borrowed text.
inline void own(QStringList& lines)
{
    for (QString& l : lines)
        if (!l.isDetached())
            l = QString(l.constData(), l.size());
}

// With `crlf` the lines lost their break's CR (dropBreakCrs) and every break is CR LF.
inline QString join(const QStringList& lines, bool finalBreak, bool crlf = false)
{
    const QString lineBreak = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString out = lines.join(lineBreak);
    if (finalBreak)
        out.append(lineBreak);
    return out;
}

// An empty line as the document writes it: with a CR when its lines end in CR LF, so a line a
// merge adds never mixes line breaks into the text.
inline QString emptyLine(const QStringList& lines)
{
    return !lines.isEmpty() && lines.front().endsWith(u'\r') ? QStringLiteral("\r") : QString();
}

// Whether every line break of the texts is CR LF, and one of them has a break at all. A text
// without a break tells nothing and does not count against it.
inline bool crlfOnly(std::initializer_list<const QString*> texts)
{
    bool any = false;
    for (const QString* t : texts) {
        for (qsizetype i = t->indexOf(u'\n'); i >= 0; i = t->indexOf(u'\n', i + 1)) {
            if (i == 0 || t->at(i - 1) != u'\r')
                return false;
            any = true;
        }
    }
    return any;
}

// In documents whose every line break is CR LF (crlfOnly) the CR belongs to the break: the
// lines lose it, so a line the merge moves carries no half break along, and the merged lines
// are joined with CR LF (join(), render()). A CR ending the text is taken for half a break too:
// kept, it would come out doubled once a break follows its line. `borrowed` lines (borrow())
// keep borrowing.
inline void dropBreakCrs(Split& s, bool borrowed)
{
    for (QString& l : s.lines) {
        if (!l.endsWith(u'\r'))
            continue;
        if (borrowed)
            l = QString::fromRawData(l.constData(), l.size() - 1);
        else
            l.chop(1);
    }
}

// The final break of a merge: a side that changed it decides, the server's change first.
inline bool mergeFinalBreak(bool base, bool local, bool server)
{
    return local == base ? server : local;
}

} // namespace corvantis::DocLines
