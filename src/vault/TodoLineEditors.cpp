// The line editors of todos.md: every change is an edit of single lines, so that every line
// they are not asked to change stays exactly as the user or an agent wrote it.
#include "vault/TodoParser.h"

#include "records/TaskSteps.h"
#include "util/Text.h"

namespace corvantis::TodoParser {
namespace {

const QStringView prefixes[] = {openPrefix, donePrefix, proposedPrefix};

// Every "|" cuts, empty pieces stay, each piece trimmed: the pieces of a canonical rebuild.
QStringList canonicalPieces(QStringView line)
{
    QStringList pieces;
    for (QStringView p : line.split(u'|'))
        pieces.append(Text::trimmed(p));
    return pieces;
}

QString joinPieces(const QStringList& pieces)
{
    return pieces.join(QStringLiteral(" | "));
}

// The note lines as written under a task: each made safe, after two blanks.
QStringList noteLines(const QStringList& notes)
{
    QStringList written;
    for (const QString& note : TaskSteps::writable(notes))
        written.append(QStringLiteral("  ") + note);
    return written;
}

} // namespace

std::optional<RawTitle> rawTitle(QStringView line)
{
    const QStringView t = Text::trimmedView(line);
    for (QStringView prefix : prefixes) {
        if (!t.startsWith(prefix))
            continue;
        QStringView rest = t.mid(prefix.size());
        const qsizetype bar = rest.indexOf(u'|');
        if (bar >= 0)
            rest = rest.left(bar);
        const QString title = Text::trimmed(rest);
        if (title.isEmpty())
            return std::nullopt;
        return RawTitle{prefix.toString(), title};
    }
    return std::nullopt;
}

QString setToken(QStringView line, QStringView key, const std::optional<QString>& value)
{
    // Keys and values may come from agents, co-workers or sync: neither may open a new line
    // or a new token.
    // Pieces are compared trimmed, so the key is too: a key with blanks or breaks around it
    // would write a token it could never find again, and a second set would add a second one.
    const QString safeKey = Text::trimmed(Text::tokenValue(key));
    const QString match = Text::lower(safeKey) + u':';
    QStringList kept;
    for (const QString& piece : canonicalPieces(line)) {
        if (!Text::lower(piece).startsWith(match))
            kept.append(piece);
    }
    if (value)
        kept.append(safeKey + QStringLiteral(": ") + Text::trimmed(Text::tokenValue(*value)));
    return joinPieces(kept);
}

QString setTitle(QStringView line, QStringView title)
{
    // tokenValue turns every line break (not only LF and CR) into a blank and "|" into "/".
    QString clean = Text::tokenValue(title);
    clean = Text::trimmed(clean);
    // A title of nothing but blanks and line breaks would leave "- [ ] ", which no longer
    // reads as a task: the task would vanish from every list.
    if (clean.isEmpty())
        return line.toString();
    QStringList pieces = canonicalPieces(line);
    for (QStringView prefix : prefixes) {
        if (pieces.first().startsWith(prefix)) {
            pieces.first() = prefix.toString() + clean;
            return joinPieces(pieces);
        }
    }
    return line.toString();
}

std::optional<QString> attachToken(const QList<Attachment>& attachments)
{
    QStringList paths;
    for (const Attachment& a : attachments) {
        if (!a.relativePath.isEmpty())
            paths.append(a.relativePath);
    }
    if (paths.isEmpty())
        return std::nullopt;
    return paths.join(QStringLiteral("; "));
}

void append(QStringList& lines, QStringView raw, const QStringList& notes)
{
    Text::appendLines(lines, QStringList{openPrefix.toString() + Text::singleLine(raw)} + noteLines(notes));
}

qsizetype noteLineCount(const QStringList& lines, qsizetype index)
{
    if (index < 0)
        return 0;
    qsizetype count = 0;
    for (qsizetype i = index + 1; i < lines.size(); ++i) {
        const QString& l = lines[i];
        if (l.isEmpty() || !(l.startsWith(QStringLiteral("  ")) || l.startsWith(u'\t')) || isTaskLine(l))
            break;
        ++count;
    }
    return count;
}

void updateNotes(QStringList& lines, qsizetype index, const QStringList& notes)
{
    if (index < 0 || index >= lines.size())
        return;
    const qsizetype old = noteLineCount(lines, index);
    // Nothing after the task, not even the empty line a final break leaves: the file ended
    // without one, and the next writer to add a line would glue to the last note.
    const bool last = index + 1 + old == lines.size();
    lines.remove(index + 1, old);
    const QStringList written = noteLines(notes);
    for (qsizetype i = 0; i < written.size(); ++i)
        lines.insert(index + 1 + i, written[i]);
    if (last)
        lines.append(QString());
}

bool setStep(QStringList& lines, qsizetype taskIndex, const TaskStep& step, bool done)
{
    if (taskIndex < 0 || taskIndex >= lines.size())
        return false;
    const qsizetype count = noteLineCount(lines, taskIndex);
    struct Candidate {
        qsizetype note;
        bool done;
    };
    QList<Candidate> candidates;
    for (qsizetype k = 0; k < count; ++k) {
        const auto parsed = TaskSteps::parse(lines[taskIndex + 1 + k]);
        if (parsed && parsed->text == step.text)
            candidates.append({k, parsed->done});
    }
    if (candidates.isEmpty())
        return false;

    std::optional<qsizetype> chosen;
    const Candidate* own = nullptr;
    for (const Candidate& c : candidates)
        if (c.note == step.note)
            own = &c;
    if (own && own->done == step.done)
        chosen = own->note;
    if (!chosen)
        for (const Candidate& c : candidates)
            if (c.done == step.done) {
                chosen = c.note;
                break;
            }
    if (!chosen && own)
        chosen = own->note;
    if (!chosen)
        chosen = candidates.first().note;

    QString& target = lines[taskIndex + 1 + *chosen];
    const auto rewritten = TaskSteps::setting(target, done);
    if (!rewritten)
        return false;
    target = *rewritten;
    return true;
}

} // namespace corvantis::TodoParser
