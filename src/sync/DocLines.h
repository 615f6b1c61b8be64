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

// `n` characters of `text` from `from` as a string that shares the text's buffer (and keeps it
// alive) instead of copying them: the merged blocks are all of the merged text again, and a
// copy of each of their lines was as much fresh memory as the text itself. Like any shared
// string it is copied before it is changed. Its characters are not followed by a '\0'.
inline QString sharedSlice(const QString& text, qsizetype from, qsizetype n)
{
    if (!text.data_ptr().isMutable())
        return QString(text.constData() + from, n);
    QString::DataPointer part = text.data_ptr();
    part.ptr += from;
    part.size = n;
    return QString(std::move(part));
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

// Whether a merge of these texts writes CR LF: the line break the first text uses (the local
// document; CR LF when most of its breaks are), or, when it has none, the next one's. Lines
// taken from the other side then never mix their breaks into the local document.
inline bool writesCrLf(std::initializer_list<const QString*> texts)
{
    for (const QString* t : texts) {
        qsizetype lf = 0, crlf = 0;
        for (qsizetype i = t->indexOf(u'\n'); i >= 0; i = t->indexOf(u'\n', i + 1))
            ++(i > 0 && t->at(i - 1) == u'\r' ? crlf : lf);
        if (lf + crlf > 0)
            return crlf > lf;
    }
    return false;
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

// A whole text with every line break written as `crlf` says; a CR that belongs to no break
// stays where it is.
inline QString withBreaks(const QString& text, bool crlf)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (crlf)
        out.replace(u'\n', QStringLiteral("\r\n"));
    return out;
}

// A CR before a line's LF belongs to the break, not to the line: merges take it off every line
// before they put lines of both sides together, so a line the merge moves carries no half break
// along, and join the merged lines with the break the local document uses (writesCrLf, join(),
// render()). A CR ending the text is taken for half a break too: kept, it would come out
// doubled once a break follows its line. `borrowed` lines (borrow()) keep borrowing.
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
