/*
 * Edits the Projects and Settings sections of memory.md in place, on a list of its lines. Each
 * setter finds its section, or adds it at the end, then rewrites the first matching line or
 * inserts a new one after the section's last text. Lines outside the match keep their wording, and
 * names, keys and headings are compared without regard to case.
 */
#include "vault/MemoryEditor.h"

#include "util/Text.h"

namespace corvantis::MemoryEditor {
namespace {

struct Range {
    qsizetype begin;
    qsizetype end; // excluded
};

bool isBlankLine(const QString& line)
{
    return Text::isAllBlank(line);
}

// The whole trimmed line must match, so "## projects" is found but "## Projects (old)" is not. The
// first match wins.
std::optional<qsizetype> headerIndex(const QStringList& lines, QStringView title)
{
    const QString wanted = QStringLiteral("## ") + Text::lower(title);
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (Text::lower(Text::trimmedView(lines[i])) == wanted)
            return i;
    return std::nullopt;
}

// Runs to the next "## " heading or the end of the lines. A "### " line does not end it.
Range sectionBody(const QStringList& lines, qsizetype header)
{
    qsizetype end = header + 1;
    while (end < lines.size() && !Text::trimmedView(lines[end]).startsWith(u"## "))
        ++end;
    return {header + 1, end};
}

// May change `lines`: a missing section is added after one blank line, and its empty body is the
// end of the list. Indexes taken before this call may no longer hold.
Range sectionRange(QStringList& lines, QStringView title)
{
    if (const auto header = headerIndex(lines, title))
        return sectionBody(lines, *header);
    while (!lines.isEmpty() && isBlankLine(lines.last()))
        lines.removeLast();
    if (!lines.isEmpty())
        lines.append(QString());
    lines.append(QStringLiteral("## ") + title.toString());
    return {lines.size(), lines.size()};
}

// Gives the index just after the last non-blank line of the body, so the blank lines before the
// next heading stay below the new line. For a body of 5 to 8 where only 8 is blank, it returns 8.
qsizetype insertionPoint(const QStringList& lines, Range body)
{
    for (qsizetype i = body.end; i > body.begin; --i)
        if (!isBlankLine(lines[i - 1]))
            return i;
    return body.begin;
}

// The name of a project line, or the empty text for any other line.
QString projectName(const QString& line)
{
    const QStringView t = Text::trimmedView(line);
    if (!t.startsWith(u"- "))
        return {};
    // Returns in its first pass; the loop only serves to reach the first non-empty piece.
    for (QStringView piece : t.mid(2).tokenize(u'|', Qt::SkipEmptyParts))
        return Text::trimmed(piece);
    return {};
}

// An empty name equals nothing, not even another empty one. Lines that are no project give the
// empty name and so never match.
bool sameName(const QString& a, const QString& b)
{
    return !a.isEmpty() && Text::lower(a) == Text::lower(b);
}

} // namespace

// The two values treat absence differently: noPriority leaves a priority on the line as it is,
// while a missing or empty deadline removes the one there. Setting priority 1 without a deadline
// turns "- Atlas | priority: 2 | owner: me | deadline: Friday" into "- Atlas | priority: 1 |
// owner: me".
void setProject(QStringList& lines, QStringView name, qint64 priority, const std::optional<QString>& deadline)
{
    // Names and days may come from agents or sync: they must stay one token of one line.
    const QString trimmed = Text::trimmed(Text::tokenValue(name));
    if (trimmed.isEmpty())
        return;
    const bool hasPriority = priority != ProjectInfo::noPriority;
    const QString priorityToken = QStringLiteral("priority: ") + QString::number(priority);
    const bool hasDeadline = deadline && !deadline->isEmpty();
    const QString deadlineToken =
        hasDeadline ? QStringLiteral("deadline: ") + Text::trimmed(Text::tokenValue(*deadline)) : QString();
    const Range body = sectionRange(lines, u"Projects");
    for (qsizetype i = body.begin; i < body.end; ++i) {
        if (!sameName(projectName(lines[i]), trimmed))
            continue;
        // Only the priority and the deadline change: every other token the person or an agent
        // put on the line stays, in its place.
        QString line = QStringLiteral("- ") + trimmed;
        bool wrotePriority = false;
        bool wroteDeadline = false;
        const QStringView t = Text::trimmedView(lines[i]).mid(2);
        const qsizetype bar = t.indexOf(u'|');
        if (bar >= 0) {
            for (QStringView piece : t.mid(bar + 1).split(u'|')) {
                const QString token = Text::trimmed(piece);
                if (token.isEmpty())
                    continue;
                const QString key = Text::lower(token);
                if (key.startsWith(u"priority:") && hasPriority) {
                    // A second priority on the same line is dropped, so one remains.
                    if (wrotePriority)
                        continue;
                    line += QStringLiteral(" | ") + priorityToken;
                    wrotePriority = true;
                } else if (key.startsWith(u"deadline:")) {
                    if (hasDeadline && !wroteDeadline)
                        line += QStringLiteral(" | ") + deadlineToken;
                    // Set even when nothing was written, since any later deadline token must go as
                    // well.
                    wroteDeadline = true;
                } else {
                    line += QStringLiteral(" | ") + token;
                }
            }
        }
        if (hasPriority && !wrotePriority)
            line += QStringLiteral(" | ") + priorityToken;
        if (hasDeadline && !wroteDeadline)
            line += QStringLiteral(" | ") + deadlineToken;
        lines[i] = line;
        return;
    }
    QString line = QStringLiteral("- ") + trimmed;
    if (hasPriority)
        line += QStringLiteral(" | ") + priorityToken;
    if (hasDeadline)
        line += QStringLiteral(" | ") + deadlineToken;
    Text::insertLines(lines, insertionPoint(lines, body), {line});
}

// The colon is part of the prefix, so the key "light" does not match a line starting with
// "light_end:". The whole matching line is replaced.
void setSetting(QStringList& lines, QStringView key, QStringView value)
{
    const QString safeKey = Text::singleLine(key);
    const QString line = safeKey + QStringLiteral(": ") + Text::singleLine(value);
    const QString prefix = Text::lower(safeKey) + u':';
    const Range body = sectionRange(lines, u"Settings");
    for (qsizetype i = body.begin; i < body.end; ++i) {
        if (Text::lower(Text::trimmedView(lines[i])).startsWith(prefix)) {
            lines[i] = line;
            return;
        }
    }
    Text::insertLines(lines, insertionPoint(lines, body), {line});
}

// Neighbouring blocks share a boundary, so four hours make three ranges: 5, 12, 17 and 22 are
// written as 5-12, 12-17 and 17-22.
void setEnergy(QStringList& lines, const EnergyBlocks& blocks)
{
    const auto range = [](int a, int b) { return QString::number(a) + u'-' + QString::number(b); };
    setSetting(lines, u"deep_work", range(blocks.deepWorkStart, blocks.deepWorkEnd));
    setSetting(lines, u"light", range(blocks.deepWorkEnd, blocks.lightEnd));
    setSetting(lines, u"admin", range(blocks.lightEnd, blocks.adminEnd));
}

// Looks the header up directly and not through sectionRange, which would add a Projects section
// just to remove nothing from it.
void removeProject(QStringList& lines, QStringView name)
{
    const QString trimmed = Text::trimmed(name);
    const auto header = headerIndex(lines, u"Projects");
    if (!header)
        return;
    const Range body = sectionBody(lines, *header);
    for (qsizetype i = body.begin; i < body.end; ++i) {
        if (sameName(projectName(lines[i]), trimmed)) {
            lines.removeAt(i);
            // The range no longer fits once a line is gone, so only the first match is removed.
            return;
        }
    }
}

} // namespace corvantis::MemoryEditor
