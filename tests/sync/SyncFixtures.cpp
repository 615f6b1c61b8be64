/*
 * Builds random but repeatable documents, and base/local/server triples from them, for merge
 * tests. document() makes the base out of blocks; triple() plans edits that keep their distance
 * and applies them to one side or the other, while roughTriple() changes each side independently.
 * Random choices come from one seeded engine through pick() and chance(), and m_next numbers the
 * generated titles, notes and sections. Both carry on from call to call, so one draw more or less
 * changes all that follows it.
 */
#include "SyncFixtures.h"

#include <QDate>
#include <algorithm>

namespace corvantis::test {

namespace {

// The length is repeated as pick(10) in freshTitle(), so both draws there must change with this
// table; a larger range would read past its end.
const char* const kWords[] = {"report", "invoice", "garden", "launch", "review", "draft",
                              "call", "budget", "fix", "plan"};
const char* const kProjects[] = {"Home", "Work", "Side"};

} // namespace

// The counter keeps titles distinct within one generator even when the words repeat: picks 3 and 2
// with m_next at 7 give "Launch garden 7".
QString Generator::freshTitle()
{
    const QString verb = QString::fromLatin1(kWords[pick(10)]);
    return QStringLiteral("%1 %2 %3")
        .arg(verb.left(1).toUpper() + verb.mid(1))
        .arg(QString::fromLatin1(kWords[pick(10)]))
        .arg(m_next++);
}

GenBlock Generator::task(bool allowDone)
{
    GenBlock b;
    // With allowDone false the && skips the draw, so the task is open and the random sequence is
    // one step shorter than with true.
    const bool done = allowDone && chance(15);
    QString line = (done ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + freshTitle();
    if (chance(60))
        line += QStringLiteral(" | project: ") + QString::fromLatin1(kProjects[pick(3)]);
    if (chance(50))
        line += QStringLiteral(" | effort: %1m").arg(15 * (1 + pick(4)));
    // The day is 1 to 8 and the hour 10 to 19, so one digit fills each place: picks 3 and 5 give
    // 2024-05-04T15:00.
    if (done)
        line += QStringLiteral(" | done: 2024-05-0%1T1%2:00").arg(1 + pick(8)).arg(pick(10));
    b.lines << line;
    for (int n = chance(30) ? 1 + pick(2) : 0; n > 0; --n)
        b.lines << QStringLiteral("  note %1").arg(m_next++);
    if (chance(25))
        b.lines << QString();
    // The heading and its blank line belong to this block, so they move or vanish together with
    // the task above them.
    if (chance(6))
        b.lines << QStringLiteral("## Later %1").arg(m_next++) << QString();
    return b;
}

GenBlock Generator::entry()
{
    GenBlock b;
    b.entry = true;
    b.lines << QStringLiteral("- [x] %1 | project: %2 | at: 2024-05-01T%3:%4")
                   .arg(freshTitle())
                   .arg(QString::fromLatin1(kProjects[pick(3)]))
                   .arg(9 + pick(9), 2, 10, QLatin1Char('0'))
                   .arg(pick(60), 2, 10, QLatin1Char('0'));
    if (chance(25))
        b.lines << QStringLiteral("  note %1").arg(m_next++);
    return b;
}

GenBlock Generator::section()
{
    GenBlock b;
    b.lines << QStringLiteral("## Section %1").arg(m_next++);
    for (int n = 1 + pick(3); n > 0; --n)
        b.lines << QStringLiteral("- item %1").arg(m_next++);
    b.lines << QString();
    return b;
}

GenDoc Generator::document(int blocks)
{
    GenDoc d;
    switch (m_kind) {
    case DocKind::todos:
        d.preamble = {QStringLiteral("# Tasks"), QString()};
        for (int i = 0; i < blocks; ++i)
            d.blocks.push_back(task(true));
        break;
    case DocKind::memory:
        d.preamble = {QStringLiteral("# Memory"), QString()};
        for (int i = 0; i < blocks; ++i)
            d.blocks.push_back(section());
        break;
    case DocKind::done: {
        d.preamble = {QStringLiteral("# Done"), QString()};
        const QDate first(2024, 6, 30);
        int made = 0;
        // A day counts as 4 but adds 5 to 7 blocks: heading, started, 2 to 4 entries, closed.
        // Asking for 10 gives three days and 15 to 21 blocks, so callers must use blocks.size()
        // and not the number they passed.
        while (made < blocks) {
            GenBlock day;
            day.dayHeading = true;
            // Days run backwards from 2024-06-30. m_day is not reset, so a second document from
            // the same generator continues with older dates.
            day.lines << QStringLiteral("## ") + first.addDays(-m_day++).toString(QStringLiteral("yyyy-MM-dd"));
            d.blocks.push_back(day);
            GenBlock started;
            started.lines << QStringLiteral("> started 08:%1").arg(pick(60), 2, 10, QLatin1Char('0'));
            d.blocks.push_back(started);
            for (int e = 2 + pick(3); e > 0; --e)
                d.blocks.push_back(entry());
            GenBlock closed;
            closed.lines << QStringLiteral("> closed 18:%1").arg(pick(60), 2, 10, QLatin1Char('0')) << QString();
            d.blocks.push_back(closed);
            made += 4;
        }
        break;
    }
    }
    return d;
}

GenBlock Generator::edited(const GenBlock& b)
{
    // Taking front() on the non-const copy detaches it from b, so b keeps its lines. An insert
    // into e.lines can invalidate head, so head must not be used after one.
    GenBlock e = b;
    QString& head = e.lines.front();
    if (m_kind == DocKind::memory) {
        e.lines.insert(1, QStringLiteral("- changed %1").arg(m_next++));
        return e;
    }
    if (m_kind == DocKind::done && !b.entry) {
        // Started and closed lines end in a two-digit minute, which is replaced: "> closed 18:07"
        // may become "> closed 18:41". Drawing the old minute again would leave the block
        // unchanged, hence the suffix below.
        head = head.left(head.size() - 2) + QStringLiteral("%1").arg(pick(60), 2, 10, QLatin1Char('0'));
        if (e.lines == b.lines)
            head += QStringLiteral(" again");
        return e;
    }
    switch (pick(6)) {
    case 0: { // rename
        const qsizetype bar = head.indexOf(u'|');
        // Starting one before the bar keeps its leading blank, so "- [ ] Fix plan 4 | effort: 15m"
        // keeps " | effort: 15m" behind the new title.
        const QString rest = bar < 0 ? QString() : head.mid(bar - 1);
        head = head.left(6) + freshTitle() + rest;
        break;
    }
    case 1:
        head += QStringLiteral(" | priority: %1").arg(1 + pick(3));
        break;
    case 2:
        // Only an open task can be ticked; a done one gets another token instead, so the block
        // still changes.
        if (head.startsWith(u"- [ ] "))
            head = QStringLiteral("- [x] ") + head.mid(6) + QStringLiteral(" | done: 2024-06-01T10:00");
        else
            head += QStringLiteral(" | kept: 2024-06-01");
        break;
    case 3:
        e.lines.insert(1, QStringLiteral("  added note %1").arg(m_next++));
        break;
    case 4:
        head += QStringLiteral("  "); // trailing blanks only
        break;
    default:
        if (e.lines.size() > 1 && e.lines[1].startsWith(u"  "))
            e.lines[1] += QStringLiteral(" (edited)");
        else
            head += QStringLiteral(" | deadline: 2024-07-01");
        break;
    }
    return e;
}

std::vector<GenBlock> Generator::inserted()
{
    std::vector<GenBlock> out;
    switch (m_kind) {
    case DocKind::todos:
        out.push_back(task(false));
        break;
    case DocKind::memory:
        out.push_back(section());
        break;
    case DocKind::done:
        out.push_back(entry());
        break;
    }
    return out;
}

Triple Generator::triple(int count)
{
    // count must be at least 1: with no blocks, pick(n) below would have an empty range.
    const GenDoc base = document(count);
    const int n = int(base.blocks.size());
    // Each edit claims a run of blocks; two claims keep at least one unclaimed block between.
    enum class Op { modify, remove, insertAfter, newDay, preamble };
    struct Edit {
        Op op;
        int at;
        int first, last; // claimed blocks
        bool local;
    };
    std::vector<Edit> edits;
    // An insertion after the last block claims index n, one past the blocks, so the table has to
    // be longer than n.
    std::vector<char> claimed(size_t(n) + 2, 0);
    auto free = [&](int a, int b) {
        // Looking one block beyond either end enforces the gap: after a claim on 3 and 4, block 5
        // is refused and block 6 is accepted.
        for (int i = std::max(0, a - 1); i <= std::min(n, b + 1); ++i)
            if (claimed[size_t(i)])
                return false;
        return true;
    };
    // With 20 blocks this asks for 2 to 6 edits. Fewer may result, since refused tries count
    // towards the 60.
    const int wanted = 2 + pick(std::max(2, n / 4));
    for (int tries = 0; tries < 60 && int(edits.size()) < wanted; ++tries) {
        Edit e{};
        e.local = chance(50);
        const int kind = pick(100);
        const int at = pick(n);
        // Kinds below 8 ignore the drawn position in a done document, so only the others must
        // avoid a day heading.
        if (m_kind == DocKind::done && base.blocks[size_t(at)].dayHeading && kind >= 8)
            continue;
        if (kind < 4) {
            // Preamble and new-day edits both claim block 0, so a triple holds at most one of them
            // and the top of the base stays unchanged beside it.
            e = {Op::preamble, -1, 0, 0, e.local};
        } else if (kind < 8 && m_kind == DocKind::done) {
            e = {Op::newDay, -1, 0, 0, e.local};
        } else if (kind < 45) {
            e = {Op::modify, at, at, at, e.local};
        } else if (kind < 65) {
            e = {Op::remove, at, at, at, e.local};
        } else {
            if (m_kind == DocKind::done && !base.blocks[size_t(at)].entry)
                continue;
            // The new block lies between at and at + 1, so both are claimed and stay as they are
            // on either side.
            e = {Op::insertAfter, at, at, at + 1, e.local};
        }
        if (!free(e.first, e.last))
            continue;
        for (int i = e.first; i <= e.last; ++i)
            claimed[size_t(i)] = 1;
        edits.push_back(e);
    }

    // Edits are recorded by base index and the side is assembled only at the end, so a removal
    // never shifts the position of another edit.
    auto apply = [&](bool local) {
        GenDoc d = base;
        std::vector<std::vector<GenBlock>> after(static_cast<size_t>(n));
        std::vector<char> gone(static_cast<size_t>(n), 0);
        std::vector<GenBlock> top;
        for (const Edit& e : edits) {
            if (e.local != local)
                continue;
            switch (e.op) {
            case Op::modify:
                d.blocks[size_t(e.at)] = edited(base.blocks[size_t(e.at)]);
                break;
            case Op::remove:
                gone[size_t(e.at)] = 1;
                break;
            case Op::insertAfter:
                after[size_t(e.at)] = inserted();
                break;
            case Op::preamble:
                d.preamble.insert(1, QStringLiteral("A line %1 above everything").arg(m_next++));
                break;
            case Op::newDay: {
                GenBlock day;
                day.dayHeading = true;
                // July dates are newer than any day document() makes, so the new day belongs above
                // them all.
                day.lines << QStringLiteral("## 2024-07-%1").arg(1 + pick(28), 2, 10, QLatin1Char('0'));
                top.push_back(day);
                top.push_back(entry());
                GenBlock closed;
                closed.lines << QStringLiteral("> closed 17:00") << QString();
                top.push_back(closed);
                break;
            }
            }
        }
        GenDoc out;
        out.preamble = d.preamble;
        out.blocks = top;
        for (int i = 0; i < n; ++i) {
            if (!gone[size_t(i)])
                out.blocks.push_back(d.blocks[size_t(i)]);
            for (const GenBlock& b : after[size_t(i)])
                out.blocks.push_back(b);
        }
        return out.text();
    };
    // Braces evaluate left to right, so the local side draws first and a seed gives the same
    // triple again.
    return {base.text(), apply(true), apply(false)};
}

QString Generator::roughSide(const GenDoc& base)
{
    GenDoc d = base;
    for (int n = pick(6); n > 0 && !d.blocks.empty(); --n) {
        const size_t at = size_t(pick(int(d.blocks.size())));
        // Skipping a day heading uses up the turn, so fewer edits than drawn may happen. Later
        // turns see the result of earlier ones, so edits can pile up on one block.
        if (d.blocks[at].dayHeading)
            continue;
        switch (pick(6)) {
        case 0:
        case 1:
            d.blocks[at] = edited(d.blocks[at]);
            break;
        case 2:
            d.blocks.erase(d.blocks.begin() + qsizetype(at));
            break;
        case 3: {
            const std::vector<GenBlock> fresh = inserted();
            d.blocks.insert(d.blocks.begin() + qsizetype(at), fresh.begin(), fresh.end());
            break;
        }
        case 4: { // move
            const GenBlock b = d.blocks[at];
            d.blocks.erase(d.blocks.begin() + qsizetype(at));
            // The extra 1 allows the end position, and also keeps the range valid when the moved
            // block was the only one.
            d.blocks.insert(d.blocks.begin() + pick(int(d.blocks.size()) + 1), b);
            break;
        }
        default: // a second block with the same title
            d.blocks.insert(d.blocks.begin() + pick(int(d.blocks.size()) + 1), edited(d.blocks[at]));
            break;
        }
    }
    return d.text();
}

Triple Generator::roughTriple(int count)
{
    const GenDoc base = document(count);
    return {base.text(), roughSide(base), roughSide(base)};
}

} // namespace corvantis::test
