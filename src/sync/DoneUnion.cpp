#include "sync/TodoMerge.h"

#include "sync/DocLines.h"
#include "sync/MergeText.h"

#include <QHash>
#include <QSet>

namespace corvantis::TodoMerge {

namespace {

bool isDayHeader(QStringView line)
{
    return MergeText::trimmedLine(line).startsWith(u"## ");
}

bool isLogEntry(QStringView line)
{
    const QStringView t = MergeText::trimmedLine(line);
    return t.startsWith(u"- [x] ") || t.startsWith(u"> ");
}

// One "## " section of done.md: its header line and body, verbatim.
struct Section {
    QString header; // trimmed, the section's name
    QStringList lines; // the header line first
};

struct Log {
    QStringList preamble;
    std::vector<Section> sections;
};

Log readLog(const QStringList& lines)
{
    Log log;
    for (const QString& line : lines) {
        if (isDayHeader(line))
            log.sections.push_back({MergeText::trimmedLine(line).toString(), {line}});
        else if (log.sections.empty())
            log.preamble.append(line);
        else
            log.sections.back().lines.append(line);
    }
    return log;
}

// An entry (a "- [x] " or "> " line) of a section: where it stands and how many note lines
// (indented, not blank, not a head line) follow it.
struct Entry {
    QString text; // trimmed
    qsizetype at = 0;
    qsizetype notes = 0;
};

std::vector<Entry> entriesOf(const Section& s)
{
    std::vector<Entry> out;
    for (qsizetype i = 1; i < s.lines.size(); ++i) {
        if (!isLogEntry(s.lines[i]))
            continue;
        Entry e{MergeText::trimmedLine(s.lines[i]).toString(), i, 0};
        while (i + 1 + e.notes < s.lines.size()
               && Blockify::isNoteLine(s.lines[i + 1 + e.notes], Blockify::isDoneHead))
            ++e.notes;
        out.push_back(e);
    }
    return out;
}

// The entries of every section with that header, in file order: a day written twice counts as
// one day.
struct Day {
    QHash<QString, int> counts;
    QHash<QString, std::vector<QStringList>> copies; // each occurrence: entry line and notes
    QStringList order; // distinct entries in first-seen order
    QString headerLine;
};

QHash<QString, Day> daysOf(const Log& log, QStringList* headerOrder = nullptr)
{
    QHash<QString, Day> days;
    for (const Section& s : log.sections) {
        const bool fresh = !days.contains(s.header);
        Day& d = days[s.header];
        if (fresh) {
            d.headerLine = s.lines.front();
            if (headerOrder)
                headerOrder->append(s.header);
        }
        for (const Entry& e : entriesOf(s)) {
            if (!d.counts.contains(e.text))
                d.order.append(e.text);
            ++d.counts[e.text];
            d.copies[e.text].push_back(s.lines.mid(e.at, 1 + e.notes));
        }
    }
    return days;
}

// How many times an entry stays in the merged day. Without a base it is a plain union. With
// one, each side's change since the agreement counts: added on either side stays added (once
// when both added it), removed on either side (deleted, or moved to another day) stays gone.
int targetCount(int mine, int agreed, int theirs, bool withBase)
{
    if (!withBase)
        return mine > 0 ? mine : theirs;
    const int dm = mine - agreed;
    const int dt = theirs - agreed;
    if (dm >= 0 && dt >= 0)
        return agreed + std::max(dm, dt);
    if (dm <= 0 && dt <= 0)
        return agreed + std::min(dm, dt);
    return std::max(0, agreed + dm + dt);
}

// Just after the section's last non-blank line.
qsizetype appendIndex(const Section& s)
{
    qsizetype end = s.lines.size();
    while (end > 1 && Blockify::isBlankLine(s.lines[end - 1]))
        --end;
    return end;
}

bool hasText(const Section& s)
{
    for (qsizetype i = 1; i < s.lines.size(); ++i)
        if (!Blockify::isBlankLine(s.lines[i]))
            return true;
    return false;
}

} // namespace

Union unionDone(const QString& current, const QString& other, const QString& base)
{
    if (current == other)
        return {current, 0, {}};
    DocLines::Split c = DocLines::split(current);
    DocLines::Split o = DocLines::split(other);
    const DocLines::Split b = DocLines::split(base);
    const bool crlf = DocLines::writesCrLf({&current, &other});
    DocLines::dropBreakCrs(c, false);
    DocLines::dropBreakCrs(o, false);
    const bool currentEmpty = c.lines.size() == 1 && c.lines.front().isEmpty();

    Log log = readLog(currentEmpty ? QStringList() : c.lines);
    QStringList theirOrder;
    const QHash<QString, Day> theirs = daysOf(readLog(o.lines), &theirOrder);
    const Log agreedLog = readLog(b.lines);
    const QHash<QString, Day> agreed = daysOf(agreedLog);
    const bool withBase = !agreedLog.sections.empty();
    const QHash<QString, Day> mine = daysOf(log);

    // Entries deleted or moved away on the other side leave this side too; notes the other
    // side added under an entry both hold are taken over.
    QSet<QString> visited;
    for (size_t si = 0; si < log.sections.size(); ++si) {
        Section& s = log.sections[si];
        if (visited.contains(s.header))
            continue;
        visited.insert(s.header);
        const Day& m = mine[s.header];
        const Day theirDay = theirs.value(s.header);
        const Day agreedDay = agreed.value(s.header);
        std::vector<Entry> entries = entriesOf(s);
        QHash<QString, int> removeCount;
        for (const QString& e : m.order) {
            const int target = targetCount(m.counts.value(e), agreedDay.counts.value(e),
                                           theirDay.counts.value(e), withBase);
            if (target < m.counts.value(e))
                removeCount.insert(e, m.counts.value(e) - target);
        }
        // Walk backwards so indices stay valid; the last copies of an entry go first.
        QHash<QString, bool> notesTaken;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            int& left = removeCount[it->text];
            if (left > 0) {
                --left;
                s.lines.remove(it->at, 1 + it->notes);
                continue;
            }
        }
        entries = entriesOf(s);
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            // The other side's copy of the entry: under the same day, or, for an entry moved
            // here to another day, where the other side still has it.
            const QStringList* copy = nullptr;
            if (const auto c = theirDay.copies.constFind(it->text); c != theirDay.copies.cend())
                copy = &c.value().front();
            for (qsizetype h = 0; !copy && h < theirOrder.size(); ++h) {
                const auto c = theirs[theirOrder[h]].copies.constFind(it->text);
                if (c != theirs[theirOrder[h]].copies.cend())
                    copy = &c.value().front();
            }
            if (!copy || notesTaken.value(it->text))
                continue;
            notesTaken.insert(it->text, true);
            // Notes this side holds, and notes the agreement held (one deleted here stays so).
            QSet<QString> have;
            for (qsizetype k = 1; k <= it->notes; ++k)
                have.insert(MergeText::trimmedLine(s.lines[it->at + k]).toString());
            const auto agreedCopy = agreedDay.copies.constFind(it->text);
            if (agreedCopy != agreedDay.copies.cend())
                for (qsizetype k = 1; k < agreedCopy.value().front().size(); ++k)
                    have.insert(MergeText::trimmedLine(agreedCopy.value().front()[k]).toString());
            QStringList extra;
            for (qsizetype k = 1; k < copy->size(); ++k) {
                const QString& note = (*copy)[k];
                if (!have.contains(MergeText::trimmedLine(note).toString()))
                    extra.append(note);
            }
            for (qsizetype k = 0; k < extra.size(); ++k)
                s.lines.insert(it->at + 1 + it->notes + k, extra[k]);
        }
    }
    // A day emptied above that the other side no longer has, and the agreement had, goes too.
    for (size_t si = log.sections.size(); si-- > 0;) {
        const Section& s = log.sections[si];
        if (!hasText(s) && !theirs.contains(s.header) && agreed.contains(s.header)
            && mine[s.header].counts.size() > 0)
            log.sections.erase(log.sections.begin() + qsizetype(si));
    }

    Union u;
    for (const QString& header : theirOrder) {
        const Day& t = theirs[header];
        const Day m = mine.value(header);
        const Day a = agreed.value(header);
        QStringList adding;
        for (const QString& e : t.order) {
            const int have = m.counts.value(e);
            const int target = targetCount(have, a.counts.value(e), t.counts.value(e), withBase);
            const std::vector<QStringList>& copies = t.copies[e];
            for (int k = have; k < target; ++k) {
                adding.append(copies[size_t(std::min<qsizetype>(k, qsizetype(copies.size()) - 1))]);
                ++u.added;
            }
        }
        if (adding.isEmpty())
            continue;
        const auto existing = std::find_if(log.sections.begin(), log.sections.end(),
                                           [&](const Section& s) { return s.header == header; });
        if (existing != log.sections.end()) {
            const qsizetype at = appendIndex(*existing);
            for (qsizetype k = 0; k < adding.size(); ++k)
                existing->lines.insert(at + k, adding[k]);
            continue;
        }
        // A new day goes above the first older one (days are "## yyyy-MM-dd", so text order is
        // date order), followed by a blank line; older than all, it goes last, after one.
        Section fresh{header, QStringList{t.headerLine} + adding};
        const auto older = std::find_if(log.sections.begin(), log.sections.end(),
                                        [&](const Section& s) { return s.header != header && s.header < header; });
        if (older != log.sections.end()) {
            fresh.lines.append(QString());
            log.sections.insert(older, std::move(fresh));
            continue;
        }
        QStringList& tail = log.sections.empty() ? log.preamble : log.sections.back().lines;
        if (!tail.isEmpty() && !Blockify::isBlankLine(tail.back()))
            tail.append(QString());
        log.sections.push_back(std::move(fresh));
    }

    QStringList out = log.preamble;
    for (const Section& s : log.sections)
        out.append(s.lines);
    const bool finalBreak = currentEmpty ? o.finalBreak : c.finalBreak;
    u.text = DocLines::join(out, finalBreak, crlf);
    return u;
}

} // namespace corvantis::TodoMerge
