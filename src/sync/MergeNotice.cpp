/*
 * Builds the notice in two parts: counts by losing side, then a short list of names. text() gets
 * each name from named() and leaves repeats out, so the counts can be higher than the number of
 * names. The second part is dropped when no override yields a name.
 */
#include "sync/MergeNotice.h"

#include "util/Text.h"

#include <QStringList>
#include <QStringView>

namespace corvantis::MergeNotice {

namespace {

// Enough to recognise what went; the rest is in the vault's history.
constexpr int kNamesShown = 3;

} // namespace

// "- [ ] Buy milk | p1" is named "Buy milk". When nothing stands before the bar, as in "- [ ] |
// p1", the whole trimmed line is the name, so an entry with text is not left without one.
QString named(const MergeOverride& override)
{
    QStringView t = Text::trimmedView(override.what);
    for (QStringView box : {u"- [ ] ", u"- [x] ", u"- [X] ", u"- [?] "}) {
        if (!t.startsWith(box))
            continue;
        t = t.mid(box.size());
        const qsizetype bar = t.indexOf(u'|');
        if (bar >= 0)
            t = t.left(bar);
        t = Text::trimmedView(t);
        break;
    }
    return t.isEmpty() ? Text::trimmed(override.what) : t.toString();
}

QString text(const QString& name, const std::vector<MergeOverride>& overrides)
{
    int mine = 0, theirs = 0;
    QStringList names;
    for (const MergeOverride& o : overrides) {
        ++(o.lost == MergeOverride::Side::local ? mine : theirs);
        const QString n = named(o);
        if (!n.isEmpty() && !names.contains(n))
            names.append(n);
    }
    if (mine + theirs == 0)
        return {};
    QString out;
    if (mine > 0) {
        out = QString::number(mine) + QStringLiteral(" line(s) in ") + name + QStringLiteral(" took the other side's version");
        if (theirs > 0)
            out += QStringLiteral(" and ") + QString::number(theirs) + QStringLiteral(" from the other side were set aside");
    } else {
        out = QString::number(theirs) + QStringLiteral(" line(s) from the other side in ") + name
            + QStringLiteral(" were set aside");
    }
    if (names.isEmpty())
        return out;
    QStringList shown;
    for (qsizetype i = 0; i < std::min<qsizetype>(names.size(), kNamesShown); ++i)
        shown.append(QStringLiteral("\u201c") + names[i] + QStringLiteral("\u201d"));
    out += QStringLiteral(" \u2014 ") + shown.join(QStringLiteral(", "));
    // Counts distinct names, not lines: with five names, three are shown and "and 2 more" follows.
    if (names.size() > kNamesShown)
        out += QStringLiteral(" and ") + QString::number(names.size() - kNamesShown) + QStringLiteral(" more");
    return out;
}

} // namespace corvantis::MergeNotice
