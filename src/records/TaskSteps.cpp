/*
 * Reads checklist steps out of a task's note lines, counts and ticks them, and prepares outside
 * text for storing as notes. Reading and ticking both rest on parse, so they agree on what a step
 * is. Writing splits texts into single lines and changes a leading dash box to a star box, so a
 * note can't pass for a task line.
 */
#include "records/TaskSteps.h"

#include "util/Text.h"

namespace corvantis::TaskSteps {
namespace {

qsizetype indentLength(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && Text::isBlank(line[i]))
        ++i;
    return i;
}

} // namespace

std::optional<Parsed> parse(QStringView line)
{
    const QStringView t = Text::trimmedView(line);
    bool done = false;
    // A box with no text is no step: trimming has already removed the blank that the prefix ends
    // with.
    if (t.startsWith(u"* [ ] "))
        done = false;
    else if (t.startsWith(u"* [x] ") || t.startsWith(u"* [X] "))
        done = true;
    else
        return std::nullopt;
    const QStringView text = Text::trimmedView(t.mid(6));
    if (text.isEmpty())
        return std::nullopt;
    return Parsed{done, text.toString()};
}

QList<TaskStep> steps(const QStringList& notes)
{
    QList<TaskStep> out;
    for (qsizetype i = 0; i < notes.size(); ++i)
        if (const auto p = parse(notes[i]))
            out.append(TaskStep{i, p->text, p->done});
    return out;
}

std::optional<Progress> progress(const QStringList& notes)
{
    const QList<TaskStep> all = steps(notes);
    if (all.isEmpty())
        return std::nullopt;
    Progress p;
    p.total = all.size();
    for (const auto& s : all)
        if (s.done)
            ++p.done;
    return p;
}

std::optional<QString> setting(QStringView line, bool done)
{
    const auto p = parse(line);
    if (!p)
        return std::nullopt;
    if (p->done == done)
        return line.toString();
    const qsizetype indent = indentLength(line);
    const QStringView rest = line.mid(indent);
    QString out = line.left(indent).toString();
    // Swaps just the character inside the box: "* [ ] milk" is rebuilt from "* [", the new mark
    // and "] milk", so the text and indentation stay as they were.
    out.append(rest.left(3)).append(done ? u'x' : u' ').append(rest.mid(4));
    return out;
}

QString defang(QStringView line)
{
    // An open or ticked dash box turns into a step that parse accepts; "* [?] " does not.
    static const char16_t* const dashBoxes[] = {u"- [ ] ", u"- [x] ", u"- [X] ", u"- [?] "};
    const qsizetype indent = indentLength(line);
    const QStringView rest = line.mid(indent);
    for (const char16_t* box : dashBoxes)
        if (rest.startsWith(QStringView(box)))
            return line.left(indent).toString().append(u'*').append(rest.mid(1));
    return line.toString();
}

QStringList writable(const QStringList& notes)
{
    QStringList out;
    for (const QString& note : notes)
        for (const QString& piece : Text::splitLines(note))
            out.append(defang(piece));
    return out;
}

} // namespace corvantis::TaskSteps
