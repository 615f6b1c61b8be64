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

// The last agreed text and the two sides, each steered by its own field of the input.
struct Triple {
    QString base, local, server;

    static Triple read(FuzzInput& in)
    {
        Triple t;
        t.base = in.text();
        t.local = in.text();
        t.server = in.text();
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

// Lines as the merges cut them: at "\n", a CR staying on its line.
inline QStringList rawLines(const QString& text)
{
    return text.split(u'\n');
}

// Each line of `merged` is a line one of the inputs holds, an empty line the merge put
// between blocks, or a line `alsoAllowed` accepts.
inline void checkWholeLines(const QString& merged, const QStringList& inputs, const QString& detail,
                            const std::function<bool(const QString&)>& alsoAllowed = {})
{
    QSet<QString> known;
    for (const QString& text : inputs)
        for (const QString& line : rawLines(text))
            known.insert(line);
    for (const QString& line : rawLines(merged)) {
        if (line.isEmpty() || line == u"\r" || known.contains(line))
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
    FUZZ_CHECK_MSG(merge(t.base, t.base, t.base).text == t.base, detail);
    FUZZ_CHECK_MSG(merge(t.base, t.local, t.base).text == t.local, detail);
    FUZZ_CHECK_MSG(merge(t.base, t.base, t.server).text == t.server, detail);
    FUZZ_CHECK_MSG(merge(t.base, t.server, t.server).text == t.server, detail);
    // Nothing of the other side is set aside when it changed nothing.
    FUZZ_CHECK_MSG(merge(t.base, t.local, t.base).overrides.empty(), detail);

    checkWholeLines(r.text, {t.base, t.local, t.server}, detail);

    const bool anyCr = t.base.contains(u'\r') || t.local.contains(u'\r') || t.server.contains(u'\r');
    if (!anyCr) {
        const QString viaCrLf = merge(crlf(t.base), crlf(t.local), crlf(t.server)).text;
        FUZZ_CHECK_MSG(viaCrLf == crlf(r.text), detail + QStringLiteral("\nas CR LF ") + shown(viaCrLf));
    }
    if (crlfThroughout(t.base) && crlfThroughout(t.local) && crlfThroughout(t.server))
        FUZZ_CHECK_MSG(crlfThroughout(r.text), detail);
    return r;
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
