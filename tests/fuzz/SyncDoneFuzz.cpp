// done.md merged as the sync engine merges it: the three-way merge keeps every promise of a
// document merge and never drops an edit silently; the base-less union keeps every entry
// either side logged under a day since the last agreement.
#include "support/FuzzInput.h"
#include "support/MergeChecks.h"

#include "sync/DocLines.h"
#include "sync/DoneMerge.h"
#include "sync/TodoMerge.h"

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

// "day heading\nentry line", both trimmed, for every entry or marker under a "## " heading, as
// the union reads lines: cut at LF, without the CR of a CR LF break (in a document whose every
// break is CR LF, the break's CR goes first and the line may end in a CR of its own).
QSet<QString> dayEntries(const QString& text, bool breakCrs)
{
    QSet<QString> out;
    QString day;
    for (QString line : rawLines(text)) {
        if (breakCrs && line.endsWith(u'\r'))
            line.chop(1);
        const QStringView t = MergeText::trimmedLine(line);
        if (t.startsWith(u"## "))
            day = t.toString();
        else if (!day.isEmpty() && (t.startsWith(u"- [x] ") || t.startsWith(u"> ")))
            out.insert(day + u'\n' + t.toString());
    }
    return out;
}

void checkUnion(const Triple& t)
{
    const QString& current = t.local;
    const QString& other = t.server;
    const TodoMerge::Union u = TodoMerge::unionDone(current, other, t.base);
    const QString detail = t.shown() + QStringLiteral("\nunion ") + shown(u.text);

    checkWholeLines(u.text, {current, other}, detail);
    if (!current.contains(u'\r') && !other.contains(u'\r') && !t.base.contains(u'\r')
        && (current.contains(u'\n') || other.contains(u'\n'))) {
        const QString viaCrLf = TodoMerge::unionDone(crlf(current), crlf(other), crlf(t.base)).text;
        FUZZ_CHECK_MSG(viaCrLf == crlf(u.text), detail + QStringLiteral("\nas CR LF ") + shown(viaCrLf));
    }
    if (crlfThroughout(current) && crlfThroughout(other) && crlfThroughout(t.base))
        FUZZ_CHECK_MSG(crlfBreaksOnly(u.text), detail);

    // An entry the last agreement did not hold under that day was logged since: it stays.
    const bool breakCrs = DocLines::crlfOnly({&current, &other});
    const QSet<QString> agreed = dayEntries(t.base, false);
    const QSet<QString> merged = dayEntries(u.text, breakCrs);
    for (const QString* side : {&current, &other})
        for (const QString& e : dayEntries(*side, breakCrs))
            if (!agreed.contains(e))
                FUZZ_CHECK_MSG(merged.contains(e), QStringLiteral("entry lost: %1\n%2").arg(shown(e), detail));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const Triple t = Triple::read(in);

    const BlockMerge::Result r = checkThreeWay(
        [](const QString& b, const QString& l, const QString& s) { return DoneMerge::threeWay(b, l, s); }, t);
    FUZZ_CHECK_MSG(r.blocks.has_value(), t.shown());
    checkLocalBreaks(t, r.text, t.shown() + QStringLiteral("\nmerged ") + shown(r.text));
    checkEditsKeptOrListed([](const QString& text) { return DoneMerge::cut(text); }, t, r);

    checkUnion(t);
    return 0;
}
