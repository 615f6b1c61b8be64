#include "mcp/TaskLookup.h"

#include "mcp/ServerValues.h"
#include "mcp/VaultAccess.h"
#include "util/Text.h"

namespace corvantis::mcp {
namespace {

// The trailing space is part of each prefix, so "- [x]done" is no task line. The comparisons
// against these are case-sensitive.
const QString kOpen = QStringLiteral("- [ ] ");
const QString kDone = QStringLiteral("- [x] ");
const QString kProposed = QStringLiteral("- [?] ");

// Empty parts are skipped before trimming, not after: "a || b" gives two pieces, while "a | | b"
// gives three with an empty one in the middle.
QStringList trimmedPieces(QStringView line)
{
    QStringList pieces;
    for (QStringView piece : line.split(u'|', Qt::SkipEmptyParts))
        pieces.append(Text::trimmed(piece));
    return pieces;
}

// Returns the index just past the task's last note, or index + 1 when it has none. With a task at
// 4 and notes at 5 and 6 the result is 7. The first line that is not a note ends the block, so an
// empty line cuts off indented text below it.
qsizetype noteEnd(const QStringList& lines, qsizetype index)
{
    qsizetype i = index + 1;
    // The bound is tested first because the task may be the last line of the list.
    while (i < lines.size() && isNoteLine(lines[i]))
        ++i;
    return i;
}

} // namespace

// The text must already be trimmed at the front: an indented checkbox is not recognised here.
bool startsWithCheckbox(QStringView t)
{
    return t.startsWith(kOpen) || t.startsWith(kDone) || t.startsWith(kProposed);
}

bool isNoteLine(QStringView line)
{
    if (line.isEmpty())
        return false;
    // One leading space is not enough; it takes two, or a tab. The writing tools indent their
    // notes by two spaces to meet this test.
    if (!line.startsWith(QLatin1String("  ")) && !line.startsWith(u'\t'))
        return false;
    // An indented checkbox line is a task of its own, so it ends the notes of the task above it. A
    // line of nothing but two spaces passes as a note with empty text.
    return !startsWithCheckbox(Text::trimmedView(line));
}

// Serves queries and file lines alike, so an agent may pass a bare title or paste the whole line.
// "- [ ] Buy milk | project: home" and "Buy milk" both give "Buy milk", with the case kept;
// lookupTask lowers it for comparing.
QString taskTitle(QStringView query)
{
    QStringView t = Text::trimmedView(query);
    for (const QString* prefix : {&kOpen, &kDone, &kProposed})
        if (t.startsWith(*prefix))
            t = t.sliced(prefix->size());
    // Whatever follows the first bar is tokens. A query that starts with a bar therefore has an
    // empty title, which lookupTask answers with no match.
    const qsizetype bar = t.indexOf(u'|');
    if (bar >= 0)
        t = t.first(bar);
    return Text::trimmed(t);
}

QString withoutLeadingBox(QStringView line, QStringView box)
{
    const QStringView t = Text::trimmedView(line);
    // Only the box itself is cut off; the rest is not trimmed again, so a second space after the
    // box stays.
    return (t.startsWith(box) ? t.sliced(box.size()) : t).toString();
}

QString switchLeadingBox(const QString& line, QStringView from, QStringView to)
{
    // Finds where the text starts, so that the indentation survives the switch. On a blank line
    // this reaches the line's size, the slice below is empty and the line comes back unchanged.
    qsizetype at = 0;
    while (at < line.size() && Text::isBlank(line[at]))
        ++at;
    if (!QStringView(line).sliced(at).startsWith(from))
        return line;
    QString out = line;
    // Replacing by position and length touches the leading box alone, where replacing by text
    // would also change a box inside the title. For "  - [ ] a" the position is 2 and six
    // characters are replaced.
    return out.replace(at, from.size(), to.toString());
}

// Considers open and done lines, narrowed by the flags; with both flags set nothing can match.
// Proposed lines are passed over in every case. The kind stays none unless a branch at the end
// sets it.
TaskLookup lookupTask(const QString& query, bool openOnly, bool doneOnly)
{
    TaskLookup out;
    const QString key = Text::lower(taskTitle(query));
    // An empty key is contained in every title, so without this return a blank query would match
    // the whole list.
    if (key.isEmpty())
        return out;
    const QString& path = values().todosPath;
    // The lines a hit carries are what its tool writes back: a todos.md that cannot be used now
    // holds no task to find.
    const QStringList lines = readLinesStrict(path).value_or(QStringList());

    // Both are kept because the same title can stand on a finished line and on an open one. The
    // hits share one line list: QStringList is implicitly shared, so storing it in many hits does
    // not copy the text.
    std::optional<TaskHit> firstExact;
    std::optional<TaskHit> firstOpenExact;
    QList<TaskHit> partial;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView t = Text::trimmedView(lines[i]);
        const bool open = t.startsWith(kOpen);
        const bool done = t.startsWith(kDone);
        if (!(open && !doneOnly) && !(done && !openOnly))
            continue;
        const QString title = taskTitle(t);
        const QString lowered = Text::lower(title);
        // Exact and partial hits are kept apart, so an exact title is never listed among the
        // partial ones. The first of several equal titles is the one remembered.
        if (lowered == key) {
            if (!firstExact)
                firstExact = TaskHit{{path}, lines, i, title};
            if (open && !firstOpenExact)
                firstOpenExact = TaskHit{{path}, lines, i, title};
        } else if (lowered.contains(key)) {
            partial.append(TaskHit{{path}, lines, i, title});
        }
    }
    // An exact title settles the lookup even when others contain it: "call" finds "Call" although
    // "Call bank" also matches. Repeated exact titles give one hit, not a choice.
    if (firstExact) {
        out.kind = TaskLookup::Kind::one;
        // An open task wins over an earlier done one: with "Pay rent" done at index 3 and open at
        // index 8, the hit is 8.
        out.hit = firstOpenExact ? firstOpenExact : firstExact;
    } else if (partial.size() == 1) {
        out.kind = TaskLookup::Kind::one;
        out.hit = partial.first();
    } else if (partial.size() > 1) {
        out.kind = TaskLookup::Kind::many;
        for (const TaskHit& h : partial)
            out.titles.append(h.title);
    }
    return out;
}

QString TaskLookup::refusal(const QString& query, const QString& missing) const
{
    // The text in `missing` comes from the caller, which knows what it searched for. It is also
    // what a lookup with one hit would return, so callers test the kind first.
    if (kind != Kind::many)
        return missing;
    const qsizetype n = titles.size();
    QStringList shown;
    // At most five titles are quoted, which keeps the answer short when a vague word matches much
    // of the file.
    for (qsizetype i = 0; i < n && i < 5; ++i)
        shown.append(u'"' + titles[i] + u'"');
    QString text = QString::number(n) + QStringLiteral(" tasks match \"") + query + QStringLiteral("\": ")
        + shown.join(QStringLiteral(", "));
    // Seven matches show five titles and " and 2 more"; exactly five show no tail.
    if (n >= 6)
        text += QStringLiteral(" and ") + QString::number(n - 5) + QStringLiteral(" more");
    return text + QStringLiteral(". Nothing was changed — call again with the full title of the one you mean.");
}

// On a full task line the first piece begins with its checkbox, so the title cannot pass for a
// token there.
std::optional<QString> tokenValue(QStringView line, QStringView key)
{
    const QString prefix = key.toString() + u':';
    for (const QString& piece : trimmedPieces(line)) {
        // Lowering serves the comparison only; the value is cut from the original piece and keeps
        // its case. For "Project: Home" and the key "project" the cut is at 8, which leaves
        // "Home". The qMin keeps the cut inside the piece, since lowering can change a text's
        // length. A bare "project:" gives an empty string, which differs from no token at all.
        if (Text::lower(piece).startsWith(prefix))
            return Text::trimmed(QStringView(piece).sliced(qMin(piece.size(), key.size() + 1)));
    }
    return std::nullopt;
}

// "Call | collab: x | effort: 1h" becomes "Call | effort: 1h". A leading checkbox is left in
// place: get_task shows it, while the listing cuts it off before calling this.
QString cleanRaw(QStringView raw)
{
    QStringList kept;
    for (const QString& piece : trimmedPieces(raw))
        if (!Text::lower(piece).startsWith(QLatin1String("collab:")))
            kept.append(piece);
    return kept.join(QStringLiteral(" | "));
}

// The index must be that of the task line itself. The notes come back in file order without their
// indentation, so writing them again means adding it.
QStringList collectNotes(const QStringList& lines, qsizetype index)
{
    QStringList notes;
    const qsizetype end = noteEnd(lines, index);
    for (qsizetype i = index + 1; i < end; ++i)
        notes.append(Text::trimmed(lines[i]));
    return notes;
}

qsizetype countNoteLines(const QStringList& lines, qsizetype index)
{
    // The end is exclusive, so the task line is subtracted too: an end of 7 for a task at 4 gives
    // 2.
    return noteEnd(lines, index) - index - 1;
}

QString notesBlock(const QStringList& notes)
{
    if (notes.isEmpty())
        return QStringLiteral("(no notes)\n");
    QString out = QStringLiteral("notes:\n");
    // Every note closes with a line break, as does the "(no notes)" form, so a caller can append
    // the block without checking which it got.
    for (const QString& note : notes)
        out += QStringLiteral("  - ") + note + u'\n';
    return out;
}

} // namespace corvantis::mcp
