/*
 * Works on done.md as a plain list of lines, where a "## " heading opens a day and lines starting
 * with the ticked box are its entries. Finding the day's range comes first: the append position,
 * the latest match and the entry listing all build on it, and placing a block builds on the append
 * position. The lookup for a logged title scans the whole list by itself. Nothing here reads or
 * writes a file; placing edits the caller's list, and indices found before that may no longer hold
 * afterwards.
 */
#include "records/DoneEntryIdentity.h"

#include "records/TaskSteps.h"
#include "util/Text.h"

namespace corvantis::DoneEntryIdentity {
namespace {

constexpr QStringView kEntry = u"- [x] ";

bool isHeadingOf(QStringView trimmed, QStringView day)
{
    // The heading must be the day and nothing more: for "2025-03-04" exactly 13 characters, so a
    // heading with a weekday added does not match.
    return trimmed.size() == day.size() + 3 && trimmed.startsWith(u"## ") && trimmed.mid(3) == day;
}

} // namespace

std::optional<QString> title(QStringView line)
{
    const QStringView t = Text::trimmedView(line);
    if (!t.startsWith(kEntry))
        return std::nullopt;
    QStringView rest = t.mid(kEntry.size());
    // Fields after the first bar are not part of the title: "- [x] Call Ann | at: 14:30" gives
    // "Call Ann".
    const qsizetype bar = rest.indexOf(u'|');
    if (bar >= 0)
        rest = rest.left(bar);
    return Text::trimmed(rest);
}

std::optional<LineRange> dayRange(QStringView day, const QStringList& lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isHeadingOf(Text::trimmedView(lines[i]), day))
            continue;
        qsizetype end = i + 1;
        // A "### " line does not end the section, as its third character is not a space.
        while (end < lines.size() && !Text::trimmedView(lines[end]).startsWith(u"## "))
            ++end;
        return LineRange{i + 1, end};
    }
    return std::nullopt;
}

bool contains(QStringView title, QStringView day, const QStringList& lines)
{
    bool inDay = false;
    for (const QString& line : lines) {
        const QStringView t = Text::trimmedView(line);
        if (t.startsWith(u"## ")) {
            // Set anew at each heading, so a day headed twice is searched in both places, while
            // dayRange stops at the first.
            inDay = isHeadingOf(t, day);
            continue;
        }
        if (inDay && t.startsWith(kEntry) && DoneEntryIdentity::title(t) == title)
            return true;
    }
    return false;
}

std::optional<qsizetype> appendIndex(QStringView day, const QStringList& lines)
{
    const auto range = dayRange(day, lines);
    if (!range)
        return std::nullopt;
    // Blank lines before the next heading stay below the new entry. With the heading at 4, entries
    // at 5 and 6 and a blank at 7, the range is [5, 8) and the result 7; a section without text
    // gives its start.
    for (qsizetype i = range->end - 1; i >= range->start; --i)
        if (!Text::trimmedView(lines[i]).isEmpty())
            return i + 1;
    return range->start;
}

qsizetype place(QStringView day, const QStringList& block, QStringList& lines)
{
    if (const auto at = appendIndex(day, lines)) {
        Text::insertLines(lines, *at, block);
        return *at;
    }
    qsizetype top = 0;
    // Without a title the section goes to index 0; with one it goes to 1, or to 2 when an empty
    // line follows the title.
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("# ")))
        top = lines.size() > 1 && lines[1].isEmpty() ? 2 : 1;
    QStringList section{QStringLiteral("## ") + day.toString()};
    section += block;
    // One empty line sets the day off from what follows. Before a blank line, or at the end of
    // the log (where the final line break is all that follows), it would be a blank line too many.
    if (top < lines.size() && !Text::isAllBlank(lines[top]))
        section.append(QString());
    Text::insertLines(lines, top, section);
    // The heading itself takes index top, so the block starts one further down.
    return top + 1;
}

std::optional<qsizetype> latest(QStringView title, QStringView day, const std::optional<QString>& at,
                                const QStringList& lines)
{
    const auto range = dayRange(day, lines);
    if (!range || range->start == range->end)
        return std::nullopt;
    std::optional<qsizetype> byTitle;
    std::optional<qsizetype> byTime;
    const QString timeSuffix = at ? QStringLiteral("at: ") + *at : QString();
    for (qsizetype i = range->start; i < range->end; ++i) {
        const QStringView t = Text::trimmedView(lines[i]);
        if (!t.startsWith(kEntry) || DoneEntryIdentity::title(t) != title)
            continue;
        // Later matches overwrite earlier ones, so the last in file order wins, for the title and
        // for the time alike.
        byTitle = i;
        // The time counts only as the last thing on the line.
        if (at && t.endsWith(timeSuffix))
            byTime = i;
    }
    return byTime ? byTime : byTitle;
}

QStringList entries(QStringView day, const QStringList& lines)
{
    QStringList out;
    const auto range = dayRange(day, lines);
    if (!range)
        return out;
    for (qsizetype i = range->start; i < range->end; ++i) {
        const QStringView t = Text::trimmedView(lines[i]);
        if (t.startsWith(kEntry))
            out.append(t.toString());
    }
    return out;
}

QStringList block(const QString& head, const QStringList& notes)
{
    QStringList out{head};
    for (const QString& note : notes) {
        // A note is written as one indented line whatever it held, and never as a line that
        // reads back as an entry of its own.
        const QString t = Text::trimmed(Text::singleLine(note));
        if (!t.isEmpty())
            out.append(noteIndent + TaskSteps::defang(t));
    }
    return out;
}

} // namespace corvantis::DoneEntryIdentity
