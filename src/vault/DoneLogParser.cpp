/*
 * Reads done.md into days and entries in one pass over the lines, and writes the line of a newly
 * finished task in the same bar-separated form. While parsing, the open day is held back until the
 * next heading or the end of the text, and a pointer marks the entry that still accepts notes. Any
 * line that is not an indented note clears that pointer, so notes attach only to the entry
 * directly above them. Sorting is a separate step, since parsing keeps file order.
 */
#include "vault/DoneLog.h"

#include "util/DateText.h"
#include "records/DurationParser.h"
#include "util/Text.h"

#include <QHash>
#include <algorithm>

namespace corvantis {

// A missing time leaves its slot empty, so an untimed first "Call" under "## Mon" gives
// "Mon||Call#0".
QString DoneEntry::logKey() const
{
    return day + u'|' + at.value_or(QString()) + u'|' + title + u'#' + QString::number(occurrence);
}

namespace DoneLogParser {
namespace {

// Takes the text after the checkbox. The first piece is the title and the rest are matched by key
// in any order; a repeated key overwrites the earlier value and unknown keys are skipped.
DoneEntry readEntry(QStringView text)
{
    DoneEntry e;
    e.id = QUuid::createUuid();
    bool first = true;
    for (QStringView raw : text.tokenize(u'|', Qt::SkipEmptyParts)) {
        const QStringView piece = Text::trimmedView(raw);
        if (first) {
            e.title = piece.toString();
            first = false;
            continue;
        }
        // Only the key needs lower-casing and the longest, "project:", has 8 characters. Values
        // are cut from the piece itself, so they keep their case.
        const QString l = Text::lower(piece.left(9));
        if (l.startsWith(u"project:"))
            e.project = Text::trimmed(piece.mid(8));
        else if (l.startsWith(u"effort:"))
            e.effort = Text::trimmed(piece.mid(7));
        else if (l.startsWith(u"at:"))
            e.at = Text::trimmed(piece.mid(3));
        else if (l.startsWith(u"spent:"))
            e.spentMinutes = DurationParser::strictMinutes(piece.mid(6));
    }
    return e;
}

} // namespace

QList<DoneDay> parse(QStringView content)
{
    QList<DoneDay> days;
    std::optional<DoneDay> current;
    QHash<QString, int> counts;
    DoneEntry* target = nullptr;

    // CR LF is one line end here as everywhere: reading it as two would cut every entry of a
    // CR LF file from its notes.
    const QStringList lines = Text::splitLines(content);
    for (const QString& line : lines) {
        const QStringView t = Text::trimmedView(line);
        if (t.startsWith(u"## ")) {
            if (current)
                days.append(std::move(*current));
            current = DoneDay{};
            current->id = current->date = t.mid(3).toString();
            counts.clear();
            target = nullptr;
            continue;
        }
        if (current) {
            if (t.startsWith(u"- [x] ")) {
                DoneEntry e = readEntry(t.mid(6));
                e.day = current->date;
                // The key leaves out the day because the counts are cleared at each heading. Two
                // "Call" entries at 09:00 on one day get occurrences 0 and 1, which keeps their
                // log keys apart.
                int& n = counts[e.at.value_or(QString()) + u'|' + e.title];
                e.occurrence = n++;
                current->entries.append(std::move(e));
                // Points into the list of the open day, so it must be replaced after each append
                // and cleared before the day is moved away.
                target = &current->entries.last();
                continue;
            }
            if (t.startsWith(u"> started ")) {
                current->preflight = Text::trimmed(t.mid(10));
                target = nullptr;
                continue;
            }
            // Shares its field with the "started" line above; whichever comes later in the day
            // wins.
            if (t.startsWith(u"> preflight ")) {
                current->preflight = Text::trimmed(t.mid(12));
                target = nullptr;
                continue;
            }
            if (t.startsWith(u"> closed ")) {
                current->closed = Text::trimmed(t.mid(9));
                target = nullptr;
                continue;
            }
            if (t.startsWith(CallLine::prefix)) {
                // A call line that does not parse is dropped, yet it still ends the notes of the
                // entry before it.
                if (auto call = CallLine::parse(t))
                    current->calls.append(std::move(*call));
                target = nullptr;
                continue;
            }
        }
        if (!target)
            continue;
        // Notes need two spaces or a tab in front. Any other line, an empty one included, closes
        // the entry.
        if (!line.isEmpty() && (line.startsWith(QStringLiteral("  ")) || line.startsWith(u'\t'))) {
            if (t.startsWith(u"- [ ] ") || t.startsWith(u"- [x] ") || t.startsWith(u"- [?] "))
                target = nullptr;
            else
                target->notes.append(t.toString());
        } else {
            target = nullptr;
        }
    }
    if (current)
        days.append(std::move(*current));
    return days;
}

QList<DoneDay> newestFirst(QList<DoneDay> days)
{
    // Day names are compared as text; no date is parsed.
    std::stable_sort(days.begin(), days.end(),
                     [](const DoneDay& a, const DoneDay& b) { return a.date > b.date; });
    return days;
}

// The title has to come first, because readEntry takes the first piece as the title whatever it
// says.
QString entryLine(const TodoItem& task, QStringView at)
{
    // The task's texts end up inside one line of done.md; none of them may break it or add
    // a token of its own.
    QString line = QStringLiteral("- [x] ") + Text::tokenValue(task.title);
    if (task.project)
        line += QStringLiteral(" | project: ") + Text::tokenValue(*task.project);
    if (task.effortSpecified)
        line += QStringLiteral(" | effort: ") + DurationParser::format(task.effortMinutes);
    if (task.startedOn())
        line += QStringLiteral(" | started: ") + DateText::day(*task.startedOn());
    if (task.spentMinutes())
        line += QStringLiteral(" | spent: ") + DurationParser::format(*task.spentMinutes());
    if (task.ranMinutes())
        line += QStringLiteral(" | ran: ") + DurationParser::format(*task.ranMinutes());
    line += QStringLiteral(" | at: ") + Text::tokenValue(at);
    return line;
}

} // namespace DoneLogParser
} // namespace corvantis
