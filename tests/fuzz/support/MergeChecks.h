#pragma once

#include "support/FuzzInput.h"

#include "sync/BlockMerge.h"
#include "sync/BlockMergeSteps.h"
#include "sync/MergeText.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// What every document merge promises, whatever the three texts hold: a side that changed
// nothing takes the other side's text byte for byte, the merged text is made of whole lines
// of its inputs, CR LF documents merge exactly as their LF copies do, and a document written
// with CR LF throughout stays so.
namespace corvantis::fuzz {

// The last agreed text and the two sides, each steered by its own field of the input. A lone
// CR (one not before an LF) is left out: readers take it for a line break and the block cut
// does not, so on such text the two views of a line differ by design, and no writer of a
// vault document puts one there.
struct Triple {
    QString base, local, server;

    static QString withoutLoneCrs(QString text)
    {
        for (qsizetype i = text.indexOf(u'\r'); i >= 0; i = text.indexOf(u'\r', i)) {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            else
                text.remove(i, 1);
        }
        return text;
    }
    static Triple read(FuzzInput& in)
    {
        Triple t;
        t.base = withoutLoneCrs(in.text());
        t.local = withoutLoneCrs(in.text());
        t.server = withoutLoneCrs(in.text());
        return t;
    }
    QString shown() const
    {
        return QStringLiteral("base %1\nlocal %2\nserver %3")
            .arg(fuzz::shown(base), fuzz::shown(local), fuzz::shown(server));
    }
};

inline QString crlf(QString text)
{
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

// Every line break is CR LF, and the text ends with one (an empty text uses no break at all).
inline bool crlfThroughout(const QString& text)
{
    if (text.isEmpty())
        return true;
    if (!text.endsWith(QStringLiteral("\r\n")))
        return false;
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        if (i == 0 || text[i - 1] != u'\r')
            return false;
    return true;
}

// What a merge of texts that are CR LF throughout may give: every break CR LF, and no CR left
// hanging at the end (a side may have taken the final break away).
inline bool crlfBreaksOnly(const QString& text)
{
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        if (i == 0 || text[i - 1] != u'\r')
            return false;
    return !text.endsWith(u'\r');
}

// Lines as the merges cut them: at "\n", a CR staying on its line.
inline QStringList rawLines(const QString& text)
{
    return text.split(u'\n');
}

// Each line of `merged` is a line one of the inputs holds, an empty line the merge put
// between blocks, or a line `alsoAllowed` accepts. CRs before the break do not count here: the
// CR LF checks look after the breaks.
inline void checkWholeLines(const QString& merged, const QStringList& inputs, const QString& detail,
                            const std::function<bool(const QString&)>& alsoAllowed = {})
{
    // A CR of a line's own before its break (a lone CR, which readers take for a break) may
    // be told from the break's only by where the line ends up: all of them are set aside here.
    auto withoutCr = [](QString line) {
        while (line.endsWith(u'\r'))
            line.chop(1);
        return line;
    };
    QSet<QString> known;
    for (const QString& text : inputs)
        for (const QString& line : rawLines(text))
            known.insert(withoutCr(line));
    for (const QString& line : rawLines(merged)) {
        if (line.isEmpty() || line == u"\r" || known.contains(withoutCr(line)))
            continue;
        FUZZ_CHECK_MSG(alsoAllowed && alsoAllowed(line),
                       QStringLiteral("a line no input holds: %1\n%2\nmerged %3")
                           .arg(shown(line), detail, shown(merged)));
    }
}

using ThreeWay = std::function<BlockMerge::Result(const QString& base, const QString& local, const QString& server)>;

// The promises of a three-way merge; returns the merge of the triple.
inline BlockMerge::Result checkThreeWay(const ThreeWay& merge, const Triple& t)
{
    const BlockMerge::Result r = merge(t.base, t.local, t.server);
    const QString detail = t.shown() + QStringLiteral("\nmerged ") + shown(r.text);

    FUZZ_CHECK_MSG(r.overridden == r.setAside(MergeOverride::Side::local), detail);
    auto expect = [&](const QString& b, const QString& l, const QString& s, const QString& wanted) {
        const BlockMerge::Result m = merge(b, l, s);
        FUZZ_CHECK_MSG(m.text == wanted, detail + QStringLiteral("\ngave ") + shown(m.text) + QStringLiteral(" for ")
                                             + shown(b) + u' ' + shown(l) + u' ' + shown(s));
        // Nothing of a side is set aside when the other changed nothing.
        FUZZ_CHECK_MSG(m.overrides.empty() || l == s, detail);
    };
    expect(t.base, t.base, t.base, t.base);
    expect(t.base, t.local, t.base, t.local);
    expect(t.base, t.base, t.server, t.server);
    expect(t.base, t.server, t.server, t.server);

    checkWholeLines(r.text, {t.base, t.local, t.server}, detail);

    // Texts without a line break tell nothing of the break a merge puts between them.
    const bool anyCr = t.base.contains(u'\r') || t.local.contains(u'\r') || t.server.contains(u'\r');
    const bool anyBreak = t.base.contains(u'\n') || t.local.contains(u'\n') || t.server.contains(u'\n');
    if (!anyCr && anyBreak) {
        const QString viaCrLf = merge(crlf(t.base), crlf(t.local), crlf(t.server)).text;
        FUZZ_CHECK_MSG(viaCrLf == crlf(r.text), detail + QStringLiteral("\nas CR LF ") + shown(viaCrLf));
    }
    if (crlfThroughout(t.base) && crlfThroughout(t.local) && crlfThroughout(t.server))
        FUZZ_CHECK_MSG(crlfBreaksOnly(r.text), detail);
    return r;
}

// A merge that puts lines of both sides together writes every line break as the local
// document does, when that document writes them all alike: lines from the other side bring
// none of theirs along. (A side that changed nothing gives the other side's text as it is.)
inline void checkLocalBreaks(const Triple& t, const QString& merged, const QString& detail)
{
    if (t.local == t.base || t.local == t.server)
        return;
    const qsizetype breaks = t.local.count(u'\n');
    const qsizetype crlfs = t.local.count(QStringLiteral("\r\n"));
    if (breaks == 0 || (crlfs != 0 && crlfs != breaks))
        return; // no break to go by, or mixed
    const bool localCrLf = crlfs == breaks;
    for (qsizetype i = merged.indexOf(u'\n'); i >= 0; i = merged.indexOf(u'\n', i + 1)) {
        const bool cr = i > 0 && merged[i - 1] == u'\r';
        FUZZ_CHECK_MSG(cr == localCrLf, QStringLiteral("a line break unlike the local document's\n%1").arg(detail));
    }
}

using Cut = std::function<BlockMerge::Parsed(const QString& text)>;

// Every block either side changed since the base reaches the merged text, or the merge lists
// that version as set aside: no edit is thrown away silently.
inline void checkEditsKeptOrListed(const Cut& cut, const Triple& t, const BlockMerge::Result& r)
{
    const BlockMerge::Parsed base = cut(t.base);
    const BlockMerge::Parsed merged = cut(r.text);
    QSet<QString> before, after;
    for (const auto& b : base.blocks)
        before.insert(BlockMerge::detail::completionFree(b));
    for (const auto& b : merged.blocks)
        after.insert(BlockMerge::detail::completionFree(b));
    for (const MergeOverride::Side side : {MergeOverride::Side::local, MergeOverride::Side::server}) {
        QSet<QString> listed;
        bool wholeVersion = false;
        for (const MergeOverride& o : r.overrides) {
            if (o.lost != side)
                continue;
            wholeVersion = wholeVersion || o.kind == MergeOverride::Kind::lighterVersion;
            listed.insert(o.what);
        }
        if (wholeVersion)
            continue;
        for (const auto& b : cut(side == MergeOverride::Side::local ? t.local : t.server).blocks) {
            const QString content = BlockMerge::detail::completionFree(b);
            if (before.contains(content) || after.contains(content))
                continue;
            FUZZ_CHECK_MSG(listed.contains(BlockMerge::detail::headOf(b)),
                           QStringLiteral("%1 edit lost silently: %2\n%3\nmerged %4")
                               .arg(side == MergeOverride::Side::local ? "local" : "server", shown(b.raw()),
                                    t.shown(), shown(r.text)));
        }
    }
}

// The title of a task line, as the merges key it.
inline QString taskTitle(const BlockMerge::Block& block)
{
    return MergeText::titleOf(block.lines.front());
}

} // namespace corvantis::fuzz
